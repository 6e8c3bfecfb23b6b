<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Scope</name>
    <message>
        <source>Scope</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>Automatic signal range</source>
        <translation>Anzeige automatisch anpassen</translation>
    </message>
    <message>
        <source>Scale sensor signal</source>
        <translation>Signal skalieren</translation>
    </message>
</context>
</TS>
