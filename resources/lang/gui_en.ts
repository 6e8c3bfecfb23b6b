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
</TS>
