<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>DialogSensorAdjust</name>
    <message>
        <source>Bitte wählen Sie zwei Referenzwerte mit genügend Abstand.</source>
        <translation>Please choose two different reference values.</translation>
    </message>
    <message>
        <source>Messen ist nur mit einem betriebsbereiten Gerät möglich, das weder aufnimmt noch aufgenommene Daten hält.</source>
        <translation>Measuring needs a ready device that is neither logging nor holding logged data.</translation>
    </message>
</context>
<context>
    <name>DialogSettings</name>
    <message>
        <source>Open Directory</source>
        <translation>Choose Directory</translation>
    </message>
    <message>
        <source>Bitte schalten Sie mindestens einen Messkanal ein.</source>
        <translation>Please switch on at least one channel.</translation>
    </message>
</context>
<context>
    <name>DlgConfigureLogger</name>
    <message>
        <source>Start / Stop Logging</source>
        <translation>Start / Stop Logging</translation>
    </message>
    <message>
        <source>The connected device is ready for logging data into its internal storage.</source>
        <translation>The connected device is ready.</translation>
    </message>
    <message>
        <source>Logging Options</source>
        <translation>Logging Options</translation>
    </message>
    <message>
        <source>Start Logging</source>
        <translation>Start Logging</translation>
    </message>
    <message>
        <source>Start logging when start button on device is pressed.</source>
        <translation>Start logging when start button on device is pressed.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Bitte überprüfen Sie die Verbindung zum Gerät und versuchen es erneut.</source>
        <translation>Please, check the connection to device and retry.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht gestartet werden.</source>
        <translation>Logging cannot be started.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht angehalten werden.</source>
        <translation>Logging cannot be stopped.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht mittels Knopfdruck des Geräts gestartet werden.</source>
        <translation>Logging cannot be started by pressing the button on device.</translation>
    </message>
    <message>
        <source>Die Verbindung zum Gerät wurde unterbrochen.</source>
        <translation>Lost connection to device.</translation>
    </message>
    <message>
        <source>Aufnahme starten</source>
        <translation>Start logging</translation>
    </message>
    <message>
        <source>Aufnahme anhalten</source>
        <translation>Stop logging</translation>
    </message>
    <message>
        <source>Die Aufnahme konnte nicht angehalten werden.</source>
        <translation>Logging could not be stopped.</translation>
    </message>
    <message>
        <source>Die Aufnahme konnte nicht konfiguriert werden.</source>
        <translation>Logging could not be configured.</translation>
    </message>
</context>
<context>
    <name>DlgOptionsLogger</name>
    <message>
        <source>Device Options</source>
        <translation>Device Options</translation>
    </message>
    <message>
        <source>The connected device contains data. Do not disconnect the device during any operation.</source>
        <translation>The connected device contains data. Do not disconnect the device during any operation.</translation>
    </message>
    <message>
        <source>Save Data</source>
        <translation>Save Data</translation>
    </message>
    <message>
        <source>Store data on your local machine.</source>
        <translation>Store data on your local machine.</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Store Data</translation>
    </message>
    <message>
        <source>Device Configuration</source>
        <translation>Device Configuration</translation>
    </message>
    <message>
        <source>Use device configuration.</source>
        <translation>Use device configuration.</translation>
    </message>
    <message>
        <source>Take over</source>
        <translation>Take over</translation>
    </message>
    <message>
        <source>Clear Device</source>
        <translation>Clear Device</translation>
    </message>
    <message>
        <source>Erase all data on device.</source>
        <translation>Erase all data on device.</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Erase</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Es gibt keine Verbindung zum Gerät.</source>
        <translation>There is no connection to device.</translation>
    </message>
    <message>
        <source>Die Daten konnten nicht gesichert werden!
Wiederholen Sie den Vorgang erneut.</source>
        <translation>Data could not be saved.
Please retry to save the data.</translation>
    </message>
    <message>
        <source>Daten werden übertragen. Bitte warten...</source>
        <translation>Data is being transferred, please wait...</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Datensicherung wurde abgebrochen.</source>
        <translation>Storing device data was aborted.</translation>
    </message>
    <message>
        <source>Die Daten wurden erfolgreich gesichert.</source>
        <translation>Logged data was successfully saved.</translation>
    </message>
    <message>
        <source>Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?</source>
        <translation>Delete all data on device?</translation>
    </message>
    <message>
        <source>Möchten Sie die Daten sichern, bevor sie gelöscht werden?</source>
        <translation>Do you wish to save logged data before cleaning the device?</translation>
    </message>
    <message>
        <source>Die Daten auf dem Gerät konnten nicht gelöscht werden!
Wiederholen Sie den Vorgang erneut.</source>
        <translation>The logged data could not be erased from device.
Please retry to erase the data.</translation>
    </message>
    <message>
        <source>Die Daten auf dem Gerät wurden erfolgreich gelöscht.</source>
        <translation>All data was successfully erased from device.</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DlgSensorAdjust</name>
    <message>
        <source>Sensor Scaling</source>
        <translation>Sensor Scaling</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body style=&quot;font-family:Arial; font-size:11pt;&quot;&gt;&lt;p&gt;The sensor input can be transformed to a desired unit range which is displayed in scope view. For instance, the signal range [-1 .. +1] of an angle sensor could be transformed to [-90 .. +90] degree.&lt;/p&gt;&lt;p&gt;For a transformation define the two reference points below.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body style=&quot;font-family:Arial; font-size:11pt;&quot;&gt;&lt;p&gt;The sensor input can be transformed to a desired unit range which is displayed in scope view. For instance, the signal range [-1 .. +1] of an angle sensor could be transformed to [-90 .. +90] degree.&lt;/p&gt;&lt;p&gt;For a transformation define the two reference points below.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Unit Name</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Sensor Signal</source>
        <translation>Sensor Signal</translation>
    </message>
    <message>
        <source>Start measuring</source>
        <translation>Start measuring</translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation>Reset to defaults</translation>
    </message>
    <message>
        <source>Measurement Unit</source>
        <translation>Measurement Unit</translation>
    </message>
    <message>
        <source>&lt;unit&gt;</source>
        <translation>&lt;unit&gt;</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DlgSettings</name>
    <message>
        <source>Settings</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Measure</translation>
    </message>
    <message>
        <source>Common application settings</source>
        <translation>Common application settings</translation>
    </message>
    <message>
        <source>Measurement</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>View</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Time Line</source>
        <translation>Time Line</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>seconds</translation>
    </message>
    <message>
        <source>Data Storage</source>
        <translation>Data Recording</translation>
    </message>
    <message>
        <source>Top directory for storing records.</source>
        <translation>Directory for storing records</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Configure the hardware.</source>
        <translation>Configure Hardware</translation>
    </message>
    <message>
        <source>Sampling</source>
        <translation>Sampling</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>Sample Rate</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>FormChannelCfg</name>
    <message>
        <source>Form</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Channel</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Signal Gain</source>
        <translation>Signal Gain</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Unit</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Sind Sie sicher, dass sie die Anwendung schließen und die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Are you sure that you want to quit? All your changes in current project will be lost.</translation>
    </message>
    <message>
        <source>deutsch</source>
        <translation>German</translation>
    </message>
    <message>
        <source>englisch</source>
        <translation>English</translation>
    </message>
    <message>
        <source>Hardware wird initialisiert.</source>
        <translation>Initialising the hardware.</translation>
    </message>
    <message>
        <source>Liste der zuletzt geöffneten Dateien löschen</source>
        <translation>Clear recent files list</translation>
    </message>
    <message>
        <source>Geräte-Aufnahme verwalten.</source>
        <translation>Manage Device Logging.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Datenerfassung und Sensorik</source>
        <translation>Data acquisition and sensors</translation>
    </message>
    <message>
        <source>Kontakt</source>
        <translation>Contact</translation>
    </message>
    <message>
        <source>Über</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Momentan findet eine Datenerfassung statt.
Bitte beenden Sie sie zuerst.</source>
        <translation>Data acquisition is in progress. Please stop it.</translation>
    </message>
    <message>
        <source>Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Are you sure that you want to discard all changes in the current project?</translation>
    </message>
    <message>
        <source>Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Are you sure that you want to discard all changes in current project?</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
    <message>
        <source>Die folgende Datei existiert nicht mehr.</source>
        <translation>The following file no longer exists.</translation>
    </message>
    <message>
        <source>Datei konnte nicht gespeichert werden.</source>
        <translation>File could not be saved.</translation>
    </message>
    <message>
        <source>Datei wurde erfolgreich gespeichert.</source>
        <translation>File was saved successfully.</translation>
    </message>
    <message>
        <source>Datei konnte nicht geöffnet werden.</source>
        <translation>File could not be opened.</translation>
    </message>
    <message>
        <source>Datei wurde erfolgreich geöffnet.</source>
        <translation>File opened successfully.</translation>
    </message>
    <message>
        <source>Das Gerät nimmt momentan Daten auf.</source>
        <translation>The device is currently logging data.</translation>
    </message>
    <message>
        <source>Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät aufgeräumt sein.</source>
        <translation>The device contains logging data. For new logging it must be cleared before.</translation>
    </message>
    <message>
        <source>Bitte laden Sie erst ein vorhandenes Projekt oder
konfigurieren und speichern Sie dieses Projekt.

Möchten Sie es jetzt speichern?</source>
        <translation>Please load an existing project first or
configure and save this project.

Would you like to save this project?</translation>
    </message>
    <message>
        <source>Aufnahme-Datei konnte nicht erstellt werden.
Bitte überprüfen Sie die Einstellung für das Aufnahme-Verzeichnis.</source>
        <translation>A record file could not be created.
Please check the record directory setting.</translation>
    </message>
    <message>
        <source>Die Aufnahme-Datei konnte nicht vollständig geschrieben werden:</source>
        <translation>The record file could not be written completely:</translation>
    </message>
    <message>
        <source>Datenerfassung wurde gestartet.</source>
        <translation>Data acquisition started</translation>
    </message>
    <message>
        <source>Datenerfassung wurde angehalten.</source>
        <translation>Data acquisition stopped</translation>
    </message>
    <message>
        <source>Daten gespeichert in: </source>
        <translation>Data was stored in: </translation>
    </message>
    <message>
        <source>Datenaufnahme wurde gestartet.</source>
        <translation>Data recording started</translation>
    </message>
    <message>
        <source>Kein Zugriff auf die Serielle Schnittstelle.
Versuchen Sie es mit Aus- und wieder Einstecken des Gerätes.</source>
        <translation>No connection to serial port
Try to re-plug the device.</translation>
    </message>
    <message>
        <source>Zelquarin-Hardware ist betriebsbereit.</source>
        <translation>Zelquarin Hardware is ready.</translation>
    </message>
    <message>
        <source>Eine falsche Zelquarin-Hardware wurde gefunden.</source>
        <translation>Wrong Zelquarin Hardware was detected.</translation>
    </message>
    <message numerus="yes">
        <source>Datenerfassung: %n Frames verloren.</source>
        <translation>
            <numerusform>Data acquisition: %n frame lost.</numerusform>
            <numerusform>Data acquisition: %n frames lost.</numerusform>
        </translation>
    </message>
    <message>
        <source>Das Gerät konnte nicht auf die Konfiguration des Projekts eingestellt werden.
Bitte überprüfen Sie die Abtastrate in der Konfiguration.</source>
        <translation>The device could not be set up with the project&apos;s configuration.
Please check the sample rate in the configuration.</translation>
    </message>
    <message>
        <source>Die Datenerfassung wurde beendet: Das Gerät liefert keine Daten mehr.</source>
        <translation>Data acquisition ended: the device no longer delivers data.</translation>
    </message>
</context>
<context>
    <name>MainAppClass</name>
    <message>
        <source>Kavrel</source>
        <translation>Kavrel</translation>
    </message>
    <message>
        <source>Channel Views</source>
        <translation>Channel Views</translation>
    </message>
    <message>
        <source>Channel Control</source>
        <translation>Channel Control</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Zuletzt geöffnete Dateien</source>
        <translation>Recent files</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Neu...</source>
        <translation>New...</translation>
    </message>
    <message>
        <source>Neues Projekt</source>
        <translation>New project</translation>
    </message>
    <message>
        <source>Öffnen...</source>
        <translation>Open...</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Speichern unter...</source>
        <translation>Save As...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>Einstellungen...</source>
        <translation>Configuration...</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Configuration</translation>
    </message>
    <message>
        <source>Über ...</source>
        <translation>About...</translation>
    </message>
    <message>
        <source>Datenerfassung</source>
        <translation>Data Acquisition</translation>
    </message>
    <message>
        <source>Datenerfassung starten/anhalten</source>
        <translation>Start / stop data acquisition</translation>
    </message>
    <message>
        <source>Daten aufnehmen</source>
        <translation>Record data</translation>
    </message>
    <message>
        <source>Werkzeugleiste</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>Werkzeugleiste ein-/ausblenden</source>
        <translation>Show / hide the toolbar</translation>
    </message>
    <message>
        <source>Anzeige löschen</source>
        <translation>Clear Views</translation>
    </message>
    <message>
        <source>Aufnahme-Gerät</source>
        <translation>Logging Device</translation>
    </message>
</context>
<context>
    <name>MarkerControl</name>
    <message>
        <source>Marke setzen</source>
        <translation>Set Marker</translation>
    </message>
    <message>
        <source>Marke setzen (während der Datenerfassung)</source>
        <translation>Set marker (while acquiring)</translation>
    </message>
    <message>
        <source>Marke setzen: wird nur angezeigt, nicht gespeichert (es wird nicht aufgezeichnet)</source>
        <translation>Set marker: only shown, not stored (nothing is being recorded)</translation>
    </message>
    <message>
        <source>Marke setzen: wird mit der Aufnahme gespeichert</source>
        <translation>Set marker: stored with the recording</translation>
    </message>
    <message>
        <source>Text der nächsten Marke</source>
        <translation>Text of the next marker</translation>
    </message>
    <message>
        <source>Text für Marke %1</source>
        <translation>Text for marker %1</translation>
    </message>
    <message>
        <source>Vor dem Setzen getippt: der Text der nächsten Marke.
Nach einer Marke ohne Text: ihr Text (Eingabe übernimmt ihn, Escape lässt sie ohne Text).</source>
        <translation>Typed before placing: the text of the next marker.
After a marker without text: its text (Enter takes it, Escape leaves the marker without text).</translation>
    </message>
    <message>
        <source>Marke %1 gesetzt.</source>
        <translation>Marker %1 set.</translation>
    </message>
    <message>
        <source>Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird nicht aufgezeichnet.</source>
        <translation>Marker %1 set. It is only shown, not stored: nothing is being recorded.</translation>
    </message>
    <message>
        <source>Marke %1 konnte nicht in %2 gespeichert werden.</source>
        <translation>Marker %1 could not be stored in %2.</translation>
    </message>
    <message>
        <source>Der Text der Marke %1 konnte nicht in %2 gespeichert werden.</source>
        <translation>The text of marker %1 could not be stored in %2.</translation>
    </message>
    <message>
        <source>Marke %1 wurde verworfen: nach ihr kam kein Frame mehr.</source>
        <translation>Marker %1 was dropped: no frame came after it.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Hardware Status</source>
        <translation>Hardware Status</translation>
    </message>
    <message>
        <source>Achtung</source>
        <translation>Attention</translation>
    </message>
    <message>
        <source>Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)</source>
        <translation>Kavrel Files *.kvrl(*.kvrl);;All Files *.*(*.*)</translation>
    </message>
    <message>
        <source>Datei öffnen</source>
        <translation>Open file</translation>
    </message>
    <message>
        <source>Datei speichern</source>
        <translation>Save file</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Daten sichern</source>
        <translation>Save Data</translation>
    </message>
    <message>
        <source>Daten löschen</source>
        <translation>Delete Data</translation>
    </message>
    <message>
        <source>Kavrel Daten *.zdf(*.zdf);;Alle Dateien *.*(*.*)</source>
        <translation>Kavrel Daten *.zdf(*.zdf);;Alle Dateien *.*(*.*)</translation>
    </message>
</context>
<context>
    <name>Scope</name>
    <message>
        <source>Scope</source>
        <translation>Scope</translation>
    </message>
    <message>
        <source>Automatic signal range</source>
        <translation>Auto-fit</translation>
    </message>
    <message>
        <source>Scale sensor signal</source>
        <translation>Scale sensor signal</translation>
    </message>
</context>
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Messen ist nur mit einem angeschlossenen Gerät möglich.</source>
        <translation>Measuring needs a connected device.</translation>
    </message>
    <message>
        <source>Messen ist nicht möglich, während das Gerät aufnimmt oder aufgenommene Daten hält.</source>
        <translation>Measuring is not possible while the device is logging or holding logged data.</translation>
    </message>
</context>
<context>
    <name>kvrl::RecordingReviews</name>
    <message>
        <source>Aufzeichnung öffnen...</source>
        <translation>Open Recording...</translation>
    </message>
    <message>
        <source>Eine Aufzeichnung ansehen</source>
        <translation>Review a recording</translation>
    </message>
    <message>
        <source>Zuletzt geöffnete Aufzeichnungen</source>
        <translation>Recent Recordings</translation>
    </message>
    <message>
        <source>Liste der zuletzt geöffneten Aufzeichnungen löschen</source>
        <translation>Clear the list of recent recordings</translation>
    </message>
    <message>
        <source>Aufzeichnung öffnen</source>
        <translation>Open Recording</translation>
    </message>
    <message>
        <source>Aufzeichnungen (*.zdf);;Alle Dateien (*)</source>
        <translation>Recordings (*.zdf);;All files (*)</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewExportJob</name>
    <message>
        <source>Export</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Der Export wird abgebrochen...</source>
        <translation>Cancelling the export...</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewOverview</name>
    <message>
        <source>Die ganze Aufzeichnung; ein Klick zeigt die Stelle darunter.</source>
        <translation>The whole recording; a click shows the part below it.</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewPlot</name>
    <message>
        <source>Uhrzeit</source>
        <translation>Clock time</translation>
    </message>
    <message>
        <source>Zeit [s]</source>
        <translation>Time [s]</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewWindow</name>
    <message>
        <source>Aufzeichnung</source>
        <translation>Recording</translation>
    </message>
    <message>
        <source>Aufzeichnung – %1</source>
        <translation>Recording – %1</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Exportieren...</source>
        <translation>Export...</translation>
    </message>
    <message>
        <source>Ansicht als PNG speichern...</source>
        <translation>Save View as PNG...</translation>
    </message>
    <message>
        <source>Reparieren...</source>
        <translation>Repair...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Alles zeigen</source>
        <translation>Fit All</translation>
    </message>
    <message>
        <source>Vergrößern</source>
        <translation>Zoom In</translation>
    </message>
    <message>
        <source>Verkleinern</source>
        <translation>Zoom Out</translation>
    </message>
    <message>
        <source>Nach links</source>
        <translation>Left</translation>
    </message>
    <message>
        <source>Nach rechts</source>
        <translation>Right</translation>
    </message>
    <message>
        <source>Zum Anfang</source>
        <translation>To the Start</translation>
    </message>
    <message>
        <source>Zum Ende</source>
        <translation>To the End</translation>
    </message>
    <message>
        <source>Uhrzeit statt Sekunden</source>
        <translation>Clock Time Instead of Seconds</translation>
    </message>
    <message>
        <source>Cursor entfernen</source>
        <translation>Remove Cursors</translation>
    </message>
    <message>
        <source>Übersicht %p %</source>
        <translation>Overview %p %</translation>
    </message>
    <message>
        <source>Mausrad: Zoom; Ziehen: Verschieben; rechte Taste oder Umschalt ziehen: Bereich vergrößern; Klick: Cursor setzen; Doppelklick: alles zeigen</source>
        <translation>Wheel: zoom; drag: pan; drag with the right button or Shift: zoom to a range; click: set a cursor; double-click: fit all</translation>
    </message>
    <message>
        <source>Kopf</source>
        <translation>Header</translation>
    </message>
    <message>
        <source>Kanäle</source>
        <translation>Channels</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursors</translation>
    </message>
    <message>
        <source>Lücken</source>
        <translation>Gaps</translation>
    </message>
    <message>
        <source>Marken</source>
        <translation>Markers</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht lesen (%1).</source>
        <translation>The file cannot be read (%1).</translation>
    </message>
    <message>
        <source>Die Datei ist keine Aufzeichnung: ihr fehlt der Kopf einer Rohdatendatei.</source>
        <translation>The file is not a recording: it lacks the header of a raw data file.</translation>
    </message>
    <message>
        <source>Die Datei endet mitten im Kopf der Aufzeichnung.</source>
        <translation>The file ends in the middle of the recording&apos;s header.</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung ist nicht abgeschlossen: ihm fehlt die Zeile &quot; .data&quot;.</source>
        <translation>The recording&apos;s header is not complete: it lacks the line &quot; .data&quot;.</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung ist ungültig (%1).</source>
        <translation>The recording&apos;s header is invalid (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung kann nicht geöffnet werden:</source>
        <translation>The recording cannot be opened:</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung nennt keine Abtastrate (sampleRate=0).</source>
        <translation>The recording&apos;s header gives no sample rate (sampleRate=0).</translation>
    </message>
    <message>
        <source>der Datenteil beginnt nicht an einem Vielfachen von 8 Bytes (der Kopf ist beschädigt)</source>
        <translation>the data part does not start at a multiple of 8 bytes (the header is damaged)</translation>
    </message>
    <message>
        <source>der letzte Rahmen ist unvollständig (%1 Bytes)</source>
        <translation>the last frame is incomplete (%1 bytes)</translation>
    </message>
    <message>
        <source>die Anzahl im Kopf ist 0: die Aufzeichnung wurde nicht abgeschlossen (%1 Rahmen im Datenteil)</source>
        <translation>the count in the header is 0: the recording was not finished (%1 frames in the data part)</translation>
    </message>
    <message>
        <source>die Anzahl im Kopf (%1) stimmt nicht mit den %2 gezählten Rahmen überein</source>
        <translation>the count in the header (%1) does not match the %2 frames counted</translation>
    </message>
    <message>
        <source>Lücken im Sample-Index: %1, fehlende Rahmen: %2</source>
        <translation>Gaps in the sample index: %1, missing frames: %2</translation>
    </message>
    <message>
        <source>Die Datei ist kürzer geworden, während sie offen war; die Ansicht folgt ihr nicht mehr. Öffnen Sie sie neu.</source>
        <translation>The file got shorter while it was open; the view no longer follows it. Open it again.</translation>
    </message>
    <message>
        <source>Diese Aufzeichnung wird noch geschrieben; die Ansicht folgt ihr. Bis sie abgeschlossen ist, wird sie nur gelesen.</source>
        <translation>This recording is still being written; the view follows it. Until it is finished, it is read only.</translation>
    </message>
    <message>
        <source>Diese Aufzeichnung ist nicht vollständig und wird nur gelesen: %1.</source>
        <translation>This recording is not complete and is read only: %1.</translation>
    </message>
    <message>
        <source>Die Reparatur kann die Datei nicht lesen (%1).</source>
        <translation>The repair cannot read the file (%1).</translation>
    </message>
    <message>
        <source>Die Reparatur findet nichts zu ändern.</source>
        <translation>The repair finds nothing to change.</translation>
    </message>
    <message>
        <source>Die Anzahl im Kopf ist nicht 0, also wurde die Aufzeichnung nicht abgebrochen; welche Anzahl stimmt, lässt sich nicht sagen.</source>
        <translation>The count in the header is not 0, so the recording was not cut short; which count is right cannot be told.</translation>
    </message>
    <message>
        <source>Der Kopf hat keine Zeile &quot;numSamples=&quot; für die Anzahl.</source>
        <translation>The header has no line &quot;numSamples=&quot; for the count.</translation>
    </message>
    <message>
        <source>Die Anzahl passt nicht in das Feld des Kopfes (32 Bit).</source>
        <translation>The count does not fit the header&apos;s field (32 bits).</translation>
    </message>
    <message>
        <source>Das Feld für die Anzahl im Kopf ist zu kurz.</source>
        <translation>The header&apos;s field for the count is too short.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung kann nicht repariert werden.</source>
        <translation>The recording cannot be repaired.</translation>
    </message>
    <message>
        <source>• die Anzahl im Kopf von %1 auf %2 setzen (Byte %3)</source>
        <translation>• set the count in the header from %1 to %2 (byte %3)</translation>
    </message>
    <message>
        <source>• den unvollständigen letzten Rahmen abschneiden (%1 Bytes; Dateigröße %2 → %3 Bytes)</source>
        <translation>• cut off the incomplete last frame (%1 bytes; file size %2 → %3 bytes)</translation>
    </message>
    <message>
        <source>Die Reparatur würde:</source>
        <translation>The repair would:</translation>
    </message>
    <message>
        <source>Die Lücken im Sample-Index bleiben (%1): Rahmen ändert die Reparatur nicht.</source>
        <translation>The gaps in the sample index stay (%1): the repair changes no frames.</translation>
    </message>
    <message>
        <source>Sonst bleibt die Datei, wie sie ist. Jetzt reparieren?</source>
        <translation>Otherwise the file stays as it is. Repair now?</translation>
    </message>
    <message>
        <source>Die Reparatur ist fehlgeschlagen (%1).</source>
        <translation>The repair failed (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung ist repariert.</source>
        <translation>The recording is repaired.</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>CSV (Text, Werte in Einheiten)</source>
        <translation>CSV (text, values in units)</translation>
    </message>
    <message>
        <source>BDF+ (24 Bit, jeder Wert exakt)</source>
        <translation>BDF+ (24 bits, every value exact)</translation>
    </message>
    <message>
        <source>EDF+ (16 Bit)</source>
        <translation>EDF+ (16 bits)</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Sichtbarer Bereich</source>
        <translation>Visible range</translation>
    </message>
    <message>
        <source>Ganze Aufzeichnung</source>
        <translation>Whole recording</translation>
    </message>
    <message>
        <source>BDF+ hält jeden Wert des Wandlers exakt und die Marken als Annotationen; es wird immer die ganze Aufzeichnung exportiert.</source>
        <translation>BDF+ keeps every converter value exactly and the markers as annotations; the whole recording is always exported.</translation>
    </message>
    <message>
        <source>EDF+ hält nur 16 der 24 Bit des Wandlers: ein Schritt in der Datei sind 256 Schritte des Wandlers, jeder Wert liegt höchstens einen halben Schritt (1/131072 des Bereichs) neben dem aufgezeichneten. BDF+ hält jeden Wert exakt. Es wird immer die ganze Aufzeichnung exportiert.</source>
        <translation>EDF+ keeps only 16 of the converter&apos;s 24 bits: one step in the file is 256 converter steps, and each value lies at most half a step (1/131072 of the range) from the recorded one. BDF+ keeps every value exactly. The whole recording is always exported.</translation>
    </message>
    <message>
        <source>CSV mit einer Zeile je Rahmen, Zeit in Sekunden ab dem Start, Werte in den Einheiten der Kanäle und den Marken in der letzten Spalte.</source>
        <translation>CSV with one row per frame, the time in seconds from the start, the values in the channels&apos; units and the markers in the last column.</translation>
    </message>
    <message>
        <source>BDF+-Dateien (*.bdf)</source>
        <translation>BDF+ files (*.bdf)</translation>
    </message>
    <message>
        <source>EDF+-Dateien (*.edf)</source>
        <translation>EDF+ files (*.edf)</translation>
    </message>
    <message>
        <source>CSV-Dateien (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>Der Export würde die Aufzeichnung selbst überschreiben.</source>
        <translation>The export would overwrite the recording itself.</translation>
    </message>
    <message>
        <source>Exportiere %1...</source>
        <translation>Exporting %1...</translation>
    </message>
    <message>
        <source>Exportiert: %1</source>
        <translation>Exported: %1</translation>
    </message>
    <message>
        <source>Export abgebrochen.</source>
        <translation>Export cancelled.</translation>
    </message>
    <message>
        <source>Export fehlgeschlagen.</source>
        <translation>Export failed.</translation>
    </message>
    <message>
        <source>Der Export nach %1 ist fehlgeschlagen (%2).</source>
        <translation>The export to %1 failed (%2).</translation>
    </message>
    <message>
        <source>Ansicht als PNG speichern</source>
        <translation>Save View as PNG</translation>
    </message>
    <message>
        <source>PNG-Bilder (*.png)</source>
        <translation>PNG images (*.png)</translation>
    </message>
    <message>
        <source>Gespeichert: %1</source>
        <translation>Saved: %1</translation>
    </message>
    <message>
        <source>das Bild kann nicht geschrieben werden</source>
        <translation>the image cannot be written</translation>
    </message>
    <message>
        <source>Die Ansicht kann nicht als %1 gespeichert werden (%2).</source>
        <translation>The view cannot be saved as %1 (%2).</translation>
    </message>
    <message>
        <source>%1 Zeilen der Markendatei ohne Marke übersprungen (die erste: Zeile %2, %3).</source>
        <translation>%1 lines of the marker file without a marker skipped (the first: line %2, %3).</translation>
    </message>
    <message>
        <source>Die Markendatei lässt sich nicht lesen (%1).</source>
        <translation>The marker file cannot be read (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung wird noch geschrieben: ihre Marken lassen sich erst danach ändern.</source>
        <translation>The recording is still being written: its markers can be changed only afterwards.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung wird noch geprüft.</source>
        <translation>The recording is still being checked.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung ist nicht vollständig und wird nur gelesen.</source>
        <translation>The recording is not complete and is read only.</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Die Aufzeichnung hat keine Marken.</source>
        <translation>The recording has no markers.</translation>
    </message>
    <message>
        <source>Ein Klick zeigt die Marke; ein Doppelklick auf den Text benennt sie um.</source>
        <translation>A click shows the marker; a double-click on its text renames it.</translation>
    </message>
    <message>
        <source>Ein Klick zeigt die Marke.</source>
        <translation>A click shows the marker.</translation>
    </message>
    <message>
        <source>Die Markendatei wurde inzwischen geändert; die Marken sind neu gelesen. Bitte versuchen Sie es noch einmal.</source>
        <translation>The marker file has changed meanwhile; the markers have been read again. Please try once more.</translation>
    </message>
    <message>
        <source>Die Marken konnten nicht gespeichert werden (%1). Die Markendatei ist unverändert.</source>
        <translation>The markers could not be saved (%1). The marker file is unchanged.</translation>
    </message>
    <message>
        <source>Die Marke „%1“ löschen?</source>
        <translation>Delete the marker “%1”?</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Abtastrate</source>
        <translation>Sample rate</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Mittelung</source>
        <translation>Averaging</translation>
    </message>
    <message>
        <source>Beginn</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>unbekannt (timestamp=%1)</source>
        <translation>unknown (timestamp=%1)</translation>
    </message>
    <message>
        <source>Erzeuger</source>
        <translation>Written by</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Device</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Measurement</translation>
    </message>
    <message>
        <source>Kommentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Daten ab</source>
        <translation>Data from</translation>
    </message>
    <message>
        <source>Byte %1</source>
        <translation>byte %1</translation>
    </message>
    <message>
        <source> (kein Vielfaches von 8)</source>
        <translation> (not a multiple of 8)</translation>
    </message>
    <message>
        <source>Rahmen</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>%1 Wörter = %2 Bytes: Index, dann ein Wert je Kanal</source>
        <translation>%1 words = %2 bytes: the index, then one value per channel</translation>
    </message>
    <message>
        <source>Anzahl im Kopf</source>
        <translation>Count in the header</translation>
    </message>
    <message>
        <source>Rahmen in der Datei</source>
        <translation>Frames in the file</translation>
    </message>
    <message>
        <source>Unvollständiger Rahmen</source>
        <translation>Incomplete frame</translation>
    </message>
    <message>
        <source>%1 Bytes am Ende</source>
        <translation>%1 bytes at the end</translation>
    </message>
    <message>
        <source>Dauer</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Kanal %1: %2</source>
        <translation>Channel %1: %2</translation>
    </message>
    <message>
        <source>physikalischer Kanal %1, Einheit „%2“, Verstärkung %3, Bereich %4 … %5 V, Skalierung %6 · V + %7, Referenzen %8 / %9 V</source>
        <translation>physical channel %1, unit “%2”, gain %3, range %4 … %5 V, scaling %6 · V + %7, references %8 / %9 V</translation>
    </message>
    <message>
        <source>Kommentar: %1</source>
        <translation>Comment: %1</translation>
    </message>
    <message>
        <source>Kanal %1: %2 [%3]</source>
        <translation>Channel %1: %2 [%3]</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatic</translation>
    </message>
    <message>
        <source>Der Wertebereich folgt dem sichtbaren Teil; ausgeschaltet gilt der eigene Bereich daneben.</source>
        <translation>The value range follows the visible part; when off, the channel&apos;s own range beside it holds.</translation>
    </message>
    <message>
        <source>Maus</source>
        <translation>Mouse</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>B</source>
        <translation>B</translation>
    </message>
    <message>
        <source>B − A</source>
        <translation>B − A</translation>
    </message>
    <message>
        <source> (Lücke)</source>
        <translation> (gap)</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Der Sample-Index läuft ohne Lücke durch.</source>
        <translation>The sample index runs without a gap.</translation>
    </message>
    <message>
        <source>Lücken im Sample-Index: %1, fehlende Rahmen: %2.</source>
        <translation>Gaps in the sample index: %1, missing frames: %2.</translation>
    </message>
    <message>
        <source>Die Liste zeigt die ersten %1.</source>
        <translation>The list shows the first %1.</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>fehlende Rahmen: %1</source>
        <translation>missing frames: %1</translation>
    </message>
    <message>
        <source>Index wiederholt</source>
        <translation>index repeated</translation>
    </message>
    <message>
        <source>Index springt um %1 zurück</source>
        <translation>index jumps back by %1</translation>
    </message>
    <message>
        <source> (zu weit für verlorene Rahmen: keine Zeit)</source>
        <translation> (too far for lost frames: no time)</translation>
    </message>
</context>
</TS>
