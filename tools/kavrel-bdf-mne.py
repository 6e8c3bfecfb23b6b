#!/usr/bin/python3
"""Reads a BDF+ or EDF+ file exported by kavrel-zdf with MNE and prints what
MNE finds in it as one JSON object on standard output: the channels with
their physical dimension, the sample rate, the start, the number of samples,
the annotations and, with --data, every sample in the file's own physical
units (MNE turns uV and mV into volts; this script turns them back).

An independent reader of the export: the test suite compares its values with
the recording's, and it shows how to open an export in Python.

    /usr/bin/python3 tools/kavrel-bdf-mne.py [--data] FILE.bdf

Needs MNE (Debian: python3-mne; Debian's own python3 finds it)."""

import json
import sys

import mne


def physical_dimensions(path):
    """The header's physical dimension of each signal but the annotations,
    read from the file: MNE keeps only units it knows."""
    with open(path, "rb") as f:
        header = f.read(256)
        count = int(header[252:256].decode("ascii"))
        fields = f.read(256 * count)
    labels = [fields[16 * i:16 * i + 16].decode("latin-1").strip() for i in range(count)]
    start = count * (16 + 80)
    dimensions = [fields[start + 8 * i:start + 8 * i + 8].decode("latin-1").strip() for i in range(count)]
    return [d for label, d in zip(labels, dimensions) if label not in ("EDF Annotations", "BDF Annotations")]


def main(argv):
    data = "--data" in argv
    files = [a for a in argv if a != "--data"]
    if len(files) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    path = files[0]
    mne.set_log_level("ERROR")
    if path.lower().endswith(".bdf"):
        raw = mne.io.read_raw_bdf(path, preload=data)
    else:
        raw = mne.io.read_raw_edf(path, preload=data)

    units = dict(zip(raw.ch_names, physical_dimensions(path)))
    # MNE gives uV and mV in volts, every other unit as it stands.
    scale = {"uV": 1e6, "\u00b5V": 1e6, "\u03bcV": 1e6, "mV": 1e3}
    result = {
        "channels": [{"name": name, "unit": units.get(name, "")} for name in raw.ch_names],
        "sfreq": float(raw.info["sfreq"]),
        "measDate": raw.info["meas_date"].isoformat() if raw.info["meas_date"] else None,
        "samples": int(raw.n_times),
        "annotations": [
            {"onset": float(a["onset"]), "duration": float(a["duration"]), "description": a["description"]}
            for a in raw.annotations
        ],
    }
    if data:
        values = raw.get_data()
        result["data"] = [
            [float(v) * scale.get(units.get(name, ""), 1.0) for v in values[k]]
            for k, name in enumerate(raw.ch_names)
        ]
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
