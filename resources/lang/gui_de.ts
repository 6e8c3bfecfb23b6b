<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>DialogSensorAdjust</name>
    <message>
        <source>Bitte wählen Sie zwei Referenzwerte mit genügend Abstand.</source>
        <translation>Bitte wählen Sie zwei Referenzwerte mit genügend Abstand.</translation>
    </message>
    <message>
        <source>Messen ist nur mit einem betriebsbereiten Gerät möglich, das weder aufnimmt noch aufgenommene Daten hält.</source>
        <translation>Messen ist nur mit einem betriebsbereiten Gerät möglich, das weder aufnimmt noch aufgenommene Daten hält.</translation>
    </message>
</context>
<context>
    <name>DialogSettings</name>
    <message>
        <source>Open Directory</source>
        <translation>Verzeichnis auswählen</translation>
    </message>
    <message>
        <source>Bitte schalten Sie mindestens einen Messkanal ein.</source>
        <translation>Bitte schalten Sie mindestens einen Messkanal ein.</translation>
    </message>
</context>
<context>
    <name>DlgConfigureLogger</name>
    <message>
        <source>Start / Stop Logging</source>
        <translation>Aufnahme starten / anhalten</translation>
    </message>
    <message>
        <source>The connected device is ready for logging data into its internal storage.</source>
        <translation>Das Gerät ist betriebsbereit.</translation>
    </message>
    <message>
        <source>Logging Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Start Logging</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Start logging when start button on device is pressed.</source>
        <translation>Aufnahme mit Knopfdruck auf dem Gerät starten.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Bitte überprüfen Sie die Verbindung zum Gerät und versuchen es erneut.</source>
        <translation>Bitte überprüfen Sie die Verbindung zum Gerät und versuchen es erneut.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht gestartet werden.</source>
        <translation>Die Aufnahme kann nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht angehalten werden.</source>
        <translation>Die Aufnahme kann nicht angehalten werden.</translation>
    </message>
    <message>
        <source>Die Aufnahme kann nicht mittels Knopfdruck des Geräts gestartet werden.</source>
        <translation>Die Aufnahme kann nicht mittels Knopfdruck des Geräts gestartet werden.</translation>
    </message>
    <message>
        <source>Die Verbindung zum Gerät wurde unterbrochen.</source>
        <translation>Die Verbindung zum Gerät wurde unterbrochen.</translation>
    </message>
    <message>
        <source>Aufnahme starten</source>
        <translation>Aufnahme starten</translation>
    </message>
    <message>
        <source>Aufnahme anhalten</source>
        <translation>Aufnahme anhalten</translation>
    </message>
    <message>
        <source>Die Aufnahme konnte nicht angehalten werden.</source>
        <translation>Die Aufnahme konnte nicht angehalten werden.</translation>
    </message>
    <message>
        <source>Die Aufnahme konnte nicht konfiguriert werden.</source>
        <translation>Die Aufnahme konnte nicht konfiguriert werden.</translation>
    </message>
</context>
<context>
    <name>DlgOptionsLogger</name>
    <message>
        <source>Device Options</source>
        <translation>Geräte-Optionen</translation>
    </message>
    <message>
        <source>The connected device contains data. Do not disconnect the device during any operation.</source>
        <translation>Das angeschlossene Gerät enthält Daten. Unterbrechen Sie die Verbindung zum Gerät nicht während der folgenden Operationen.</translation>
    </message>
    <message>
        <source>Save Data</source>
        <translation>Daten sichern</translation>
    </message>
    <message>
        <source>Store data on your local machine.</source>
        <translation>Sichern der Daten auf dem PC</translation>
    </message>
    <message>
        <source>Store</source>
        <translation>Daten Sichern</translation>
    </message>
    <message>
        <source>Device Configuration</source>
        <translation>Geräte-Konfiguration</translation>
    </message>
    <message>
        <source>Use device configuration.</source>
        <translation>Geräte-Konfiguration übernehmen</translation>
    </message>
    <message>
        <source>Take over</source>
        <translation>Übernehmen</translation>
    </message>
    <message>
        <source>Clear Device</source>
        <translation>Gerät aufräumen</translation>
    </message>
    <message>
        <source>Erase all data on device.</source>
        <translation>Alle Daten löschen</translation>
    </message>
    <message>
        <source>Erase</source>
        <translation>Daten löschen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Es gibt keine Verbindung zum Gerät.</source>
        <translation>Es gibt keine Verbindung zum Gerät.</translation>
    </message>
    <message>
        <source>Die Daten konnten nicht gesichert werden!
Wiederholen Sie den Vorgang erneut.</source>
        <translation>Die Daten konnten nicht gesichert werden!
Wiederholen Sie den Vorgang erneut.</translation>
    </message>
    <message>
        <source>Daten werden übertragen. Bitte warten...</source>
        <translation>Daten werden übertragen. Bitte warten...</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Die Datensicherung wurde abgebrochen.</source>
        <translation>Die Datensicherung wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Die Daten wurden erfolgreich gesichert.</source>
        <translation>Die Daten wurden erfolgreich gesichert.</translation>
    </message>
    <message>
        <source>Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?</source>
        <translation>Möchten Sie die Daten auf dem Gerät unwiderruflich löschen?</translation>
    </message>
    <message>
        <source>Möchten Sie die Daten sichern, bevor sie gelöscht werden?</source>
        <translation>Möchten Sie die Daten sichern, bevor sie gelöscht werden?</translation>
    </message>
    <message>
        <source>Die Daten auf dem Gerät konnten nicht gelöscht werden!
Wiederholen Sie den Vorgang erneut.</source>
        <translation>Die Daten auf dem Gerät konnten nicht gelöscht werden!
Wiederholen Sie den Vorgang erneut.</translation>
    </message>
    <message>
        <source>Die Daten auf dem Gerät wurden erfolgreich gelöscht.</source>
        <translation>Die Daten auf dem Gerät wurden erfolgreich gelöscht.</translation>
    </message>
</context>
<context>
    <name>DlgProgress</name>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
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
        <translation>Sensor-Skalierung</translation>
    </message>
    <message>
        <source>&lt;html&gt;&lt;body style=&quot;font-family:Arial; font-size:11pt;&quot;&gt;&lt;p&gt;The sensor input can be transformed to a desired unit range which is displayed in scope view. For instance, the signal range [-1 .. +1] of an angle sensor could be transformed to [-90 .. +90] degree.&lt;/p&gt;&lt;p&gt;For a transformation define the two reference points below.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</source>
        <translation>&lt;html&gt;&lt;body style=&quot;font-family:Arial; font-size:11pt;&quot;&gt;&lt;p&gt;Die Signalwerte eines Sensors können für die Anzeige in einen geeigneten Wertebereich übersetzt werden. Zum Beispiel kann der Wertebereich [-1 .. +1] eines Winkelsensors in den Bereich [-90 .. +90] Grad überführt werden.&lt;/p&gt;&lt;p&gt;Für die Übersetzung legen Sie bitte zwei Referenzmesswerte fest.&lt;/p&gt;&lt;/body&gt;&lt;/html&gt;</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Unit Name</source>
        <translation>Einheit</translation>
    </message>
    <message>
        <source>Sensor Signal</source>
        <translation>Sensor-Signal</translation>
    </message>
    <message>
        <source>Start measuring</source>
        <translation>Werterfassung starten</translation>
    </message>
    <message>
        <source>Reset to defaults</source>
        <translation>Alles zurücksetzen</translation>
    </message>
    <message>
        <source>Measurement Unit</source>
        <translation>Messeinheit</translation>
    </message>
    <message>
        <source>&lt;unit&gt;</source>
        <translation>&lt;Einheit&gt;</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbruch</translation>
    </message>
</context>
<context>
    <name>DlgSettings</name>
    <message>
        <source>Settings</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Measure</source>
        <translation>Messung</translation>
    </message>
    <message>
        <source>Common application settings</source>
        <translation>Allgemeine Einstellungen</translation>
    </message>
    <message>
        <source>Measurement</source>
        <translation>Messung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Time Line</source>
        <translation>Zeitachse</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>Data Storage</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Top directory for storing records.</source>
        <translation>Verzeichnis für das Speichern der Aufnahmen</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>Messkanäle</translation>
    </message>
    <message>
        <source>Configure the hardware.</source>
        <translation>Hardware konfigurieren</translation>
    </message>
    <message>
        <source>Sampling</source>
        <translation>Abtastung</translation>
    </message>
    <message>
        <source>Sample Rate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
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
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Signal Gain</source>
        <translation>Verstärkung</translation>
    </message>
    <message>
        <source>Unit</source>
        <translation>Einheit</translation>
    </message>
</context>
<context>
    <name>MainApp</name>
    <message>
        <source>Sind Sie sicher, dass sie die Anwendung schließen und die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Sind Sie sicher, dass sie die Anwendung schließen und die Änderungen im aktuellen Projekt verwerfen wollen?</translation>
    </message>
    <message>
        <source>deutsch</source>
        <translation>deutsch</translation>
    </message>
    <message>
        <source>englisch</source>
        <translation>englisch</translation>
    </message>
    <message>
        <source>Hardware wird initialisiert.</source>
        <translation>Hardware wird initialisiert.</translation>
    </message>
    <message>
        <source>Liste der zuletzt geöffneten Dateien löschen</source>
        <translation>Liste der zuletzt geöffneten Dateien löschen</translation>
    </message>
    <message>
        <source>Geräte-Aufnahme verwalten.</source>
        <translation>Geräte-Aufnahme verwalten.</translation>
    </message>
    <message>
        <source>Version</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Datenerfassung und Sensorik</source>
        <translation>Datenerfassung und Sensorik</translation>
    </message>
    <message>
        <source>Kontakt</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <source>Über</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Momentan findet eine Datenerfassung statt.
Bitte beenden Sie sie zuerst.</source>
        <translation>Momentan findet eine Datenerfassung statt.
Bitte beenden Sie sie zuerst.</translation>
    </message>
    <message>
        <source>Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?</translation>
    </message>
    <message>
        <source>Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?</source>
        <translation>Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>Die folgende Datei existiert nicht mehr.</source>
        <translation>Die folgende Datei existiert nicht mehr.</translation>
    </message>
    <message>
        <source>Datei konnte nicht gespeichert werden.</source>
        <translation>Datei konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Datei wurde erfolgreich gespeichert.</source>
        <translation>Datei wurde erfolgreich gespeichert.</translation>
    </message>
    <message>
        <source>Datei konnte nicht geöffnet werden.</source>
        <translation>Datei konnte nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>Datei wurde erfolgreich geöffnet.</source>
        <translation>Datei wurde erfolgreich geöffnet.</translation>
    </message>
    <message>
        <source>Das Gerät nimmt momentan Daten auf.</source>
        <translation>Das Gerät nimmt momentan Daten auf.</translation>
    </message>
    <message>
        <source>Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät aufgeräumt sein.</source>
        <translation>Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät aufgeräumt sein.</translation>
    </message>
    <message>
        <source>Bitte laden Sie erst ein vorhandenes Projekt oder
konfigurieren und speichern Sie dieses Projekt.

Möchten Sie es jetzt speichern?</source>
        <translation>Bitte laden Sie erst ein vorhandenes Projekt oder
konfigurieren und speichern Sie dieses Projekt.

Möchten Sie es jetzt speichern?</translation>
    </message>
    <message>
        <source>Aufnahme-Datei konnte nicht erstellt werden.
Bitte überprüfen Sie die Einstellung für das Aufnahme-Verzeichnis.</source>
        <translation>Aufnahme-Datei konnte nicht erstellt werden.
Bitte überprüfen Sie die Einstellung für das Aufnahme-Verzeichnis.</translation>
    </message>
    <message>
        <source>Die Aufnahme-Datei konnte nicht vollständig geschrieben werden:</source>
        <translation>Die Aufnahme-Datei konnte nicht vollständig geschrieben werden:</translation>
    </message>
    <message>
        <source>Datenerfassung wurde gestartet.</source>
        <translation>Datenerfassung wurde gestartet.</translation>
    </message>
    <message>
        <source>Datenerfassung wurde angehalten.</source>
        <translation>Datenerfassung wurde angehalten.</translation>
    </message>
    <message>
        <source>Daten gespeichert in: </source>
        <translation>Daten gespeichert in: </translation>
    </message>
    <message>
        <source>Datenaufnahme wurde gestartet.</source>
        <translation>Datenaufnahme wurde gestartet.</translation>
    </message>
    <message>
        <source>Kein Zugriff auf die Serielle Schnittstelle.
Versuchen Sie es mit Aus- und wieder Einstecken des Gerätes.</source>
        <translation>Kein Zugriff auf die Serielle Schnittstelle.
Versuchen Sie es mit Aus- und wieder Einstecken des Gerätes.</translation>
    </message>
    <message>
        <source>Zelquarin-Hardware ist betriebsbereit.</source>
        <translation>Zelquarin-Hardware ist betriebsbereit.</translation>
    </message>
    <message>
        <source>Eine falsche Zelquarin-Hardware wurde gefunden.</source>
        <translation>Eine falsche Zelquarin-Hardware wurde gefunden.</translation>
    </message>
    <message numerus="yes">
        <source>Datenerfassung: %n Frames verloren.</source>
        <translation>
            <numerusform>Datenerfassung: %n Frame verloren.</numerusform>
            <numerusform>Datenerfassung: %n Frames verloren.</numerusform>
        </translation>
    </message>
    <message>
        <source>Das Gerät konnte nicht auf die Konfiguration des Projekts eingestellt werden.
Bitte überprüfen Sie die Abtastrate in der Konfiguration.</source>
        <translation>Das Gerät konnte nicht auf die Konfiguration des Projekts eingestellt werden.
Bitte überprüfen Sie die Abtastrate in der Konfiguration.</translation>
    </message>
    <message>
        <source>Die Datenerfassung wurde beendet: Das Gerät liefert keine Daten mehr.</source>
        <translation>Die Datenerfassung wurde beendet: Das Gerät liefert keine Daten mehr.</translation>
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
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>Channel Control</source>
        <translation>Kanäle ein-/ausblenden</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Zuletzt geöffnete Dateien</source>
        <translation>Zuletzt geöffnete Dateien</translation>
    </message>
    <message>
        <source>Bearbeiten</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Sprache</source>
        <translation>Sprache</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Neu...</source>
        <translation>Neu...</translation>
    </message>
    <message>
        <source>Neues Projekt</source>
        <translation>Neues Projekt</translation>
    </message>
    <message>
        <source>Öffnen...</source>
        <translation>Öffnen...</translation>
    </message>
    <message>
        <source>Öffnen</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Speichern</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Speichern unter...</source>
        <translation>Speichern unter...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Einstellungen...</source>
        <translation>Konfiguration...</translation>
    </message>
    <message>
        <source>Einstellungen</source>
        <translation>Konfiguration</translation>
    </message>
    <message>
        <source>Über ...</source>
        <translation>Über...</translation>
    </message>
    <message>
        <source>Datenerfassung</source>
        <translation>Datenerfassung</translation>
    </message>
    <message>
        <source>Datenerfassung starten/anhalten</source>
        <translation>Datenerfassung starten/anhalten</translation>
    </message>
    <message>
        <source>Daten aufnehmen</source>
        <translation>Daten aufnehmen</translation>
    </message>
    <message>
        <source>Werkzeugleiste</source>
        <translation>Werkzeugleiste</translation>
    </message>
    <message>
        <source>Werkzeugleiste ein-/ausblenden</source>
        <translation>Werkzeugleiste ein-/ausblenden</translation>
    </message>
    <message>
        <source>Anzeige löschen</source>
        <translation>Anzeige löschen</translation>
    </message>
    <message>
        <source>Aufnahme-Gerät</source>
        <translation>Aufnahme-Gerät</translation>
    </message>
</context>
<context>
    <name>MarkerControl</name>
    <message>
        <source>Marke setzen</source>
        <translation>Marke setzen</translation>
    </message>
    <message>
        <source>Marke setzen (während der Datenerfassung)</source>
        <translation>Marke setzen (während der Datenerfassung)</translation>
    </message>
    <message>
        <source>Marke setzen: wird nur angezeigt, nicht gespeichert (es wird nicht aufgezeichnet)</source>
        <translation>Marke setzen: wird nur angezeigt, nicht gespeichert (es wird nicht aufgezeichnet)</translation>
    </message>
    <message>
        <source>Marke setzen: wird mit der Aufnahme gespeichert</source>
        <translation>Marke setzen: wird mit der Aufnahme gespeichert</translation>
    </message>
    <message>
        <source>Text der nächsten Marke</source>
        <translation>Text der nächsten Marke</translation>
    </message>
    <message>
        <source>Text für Marke %1</source>
        <translation>Text für Marke %1</translation>
    </message>
    <message>
        <source>Vor dem Setzen getippt: der Text der nächsten Marke.
Nach einer Marke ohne Text: ihr Text (Eingabe übernimmt ihn, Escape lässt sie ohne Text).</source>
        <translation>Vor dem Setzen getippt: der Text der nächsten Marke.
Nach einer Marke ohne Text: ihr Text (Eingabe übernimmt ihn, Escape lässt sie ohne Text).</translation>
    </message>
    <message>
        <source>Marke %1 gesetzt.</source>
        <translation>Marke %1 gesetzt.</translation>
    </message>
    <message>
        <source>Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird nicht aufgezeichnet.</source>
        <translation>Marke %1 gesetzt. Sie wird nur angezeigt, nicht gespeichert: es wird nicht aufgezeichnet.</translation>
    </message>
    <message>
        <source>Marke %1 konnte nicht in %2 gespeichert werden.</source>
        <translation>Marke %1 konnte nicht in %2 gespeichert werden.</translation>
    </message>
    <message>
        <source>Der Text der Marke %1 konnte nicht in %2 gespeichert werden.</source>
        <translation>Der Text der Marke %1 konnte nicht in %2 gespeichert werden.</translation>
    </message>
    <message>
        <source>Marke %1 wurde verworfen: nach ihr kam kein Frame mehr.</source>
        <translation>Marke %1 wurde verworfen: nach ihr kam kein Frame mehr.</translation>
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
        <translation>Achtung</translation>
    </message>
    <message>
        <source>Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)</source>
        <translation>Kavrel Dateien *.kvrl(*.kvrl);;Alle Dateien *.*(*.*)</translation>
    </message>
    <message>
        <source>Datei öffnen</source>
        <translation>Datei öffnen</translation>
    </message>
    <message>
        <source>Datei speichern</source>
        <translation>Datei speichern</translation>
    </message>
    <message>
        <source>Ja</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Nein</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Daten sichern</source>
        <translation>Daten sichern</translation>
    </message>
    <message>
        <source>Daten löschen</source>
        <translation>Daten löschen</translation>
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
        <translation>Anzeige automatisch anpassen</translation>
    </message>
    <message>
        <source>Scale sensor signal</source>
        <translation>Signal skalieren</translation>
    </message>
</context>
<context>
    <name>ScopeWidget</name>
    <message>
        <source>Messen ist nur mit einem angeschlossenen Gerät möglich.</source>
        <translation>Messen ist nur mit einem angeschlossenen Gerät möglich.</translation>
    </message>
    <message>
        <source>Messen ist nicht möglich, während das Gerät aufnimmt oder aufgenommene Daten hält.</source>
        <translation>Messen ist nicht möglich, während das Gerät aufnimmt oder aufgenommene Daten hält.</translation>
    </message>
</context>
<context>
    <name>kvrl::RecordingReviews</name>
    <message>
        <source>Aufzeichnung öffnen...</source>
        <translation>Aufzeichnung öffnen...</translation>
    </message>
    <message>
        <source>Eine Aufzeichnung ansehen</source>
        <translation>Eine Aufzeichnung ansehen</translation>
    </message>
    <message>
        <source>Zuletzt geöffnete Aufzeichnungen</source>
        <translation>Zuletzt geöffnete Aufzeichnungen</translation>
    </message>
    <message>
        <source>Liste der zuletzt geöffneten Aufzeichnungen löschen</source>
        <translation>Liste der zuletzt geöffneten Aufzeichnungen löschen</translation>
    </message>
    <message>
        <source>Aufzeichnung öffnen</source>
        <translation>Aufzeichnung öffnen</translation>
    </message>
    <message>
        <source>Aufzeichnungen (*.zdf);;Alle Dateien (*)</source>
        <translation>Aufzeichnungen (*.zdf);;Alle Dateien (*)</translation>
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
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Der Export wird abgebrochen...</source>
        <translation>Der Export wird abgebrochen...</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewOverview</name>
    <message>
        <source>Die ganze Aufzeichnung; ein Klick zeigt die Stelle darunter.</source>
        <translation>Die ganze Aufzeichnung; ein Klick zeigt die Stelle darunter.</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewPlot</name>
    <message>
        <source>Uhrzeit</source>
        <translation>Uhrzeit</translation>
    </message>
    <message>
        <source>Zeit [s]</source>
        <translation>Zeit [s]</translation>
    </message>
</context>
<context>
    <name>kvrl::ReviewWindow</name>
    <message>
        <source>Aufzeichnung</source>
        <translation>Aufzeichnung</translation>
    </message>
    <message>
        <source>Aufzeichnung – %1</source>
        <translation>Aufzeichnung – %1</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Exportieren...</source>
        <translation>Exportieren...</translation>
    </message>
    <message>
        <source>Ansicht als PNG speichern...</source>
        <translation>Ansicht als PNG speichern...</translation>
    </message>
    <message>
        <source>Reparieren...</source>
        <translation>Reparieren...</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Alles zeigen</source>
        <translation>Alles zeigen</translation>
    </message>
    <message>
        <source>Vergrößern</source>
        <translation>Vergrößern</translation>
    </message>
    <message>
        <source>Verkleinern</source>
        <translation>Verkleinern</translation>
    </message>
    <message>
        <source>Nach links</source>
        <translation>Nach links</translation>
    </message>
    <message>
        <source>Nach rechts</source>
        <translation>Nach rechts</translation>
    </message>
    <message>
        <source>Zum Anfang</source>
        <translation>Zum Anfang</translation>
    </message>
    <message>
        <source>Zum Ende</source>
        <translation>Zum Ende</translation>
    </message>
    <message>
        <source>Uhrzeit statt Sekunden</source>
        <translation>Uhrzeit statt Sekunden</translation>
    </message>
    <message>
        <source>Cursor entfernen</source>
        <translation>Cursor entfernen</translation>
    </message>
    <message>
        <source>Übersicht %p %</source>
        <translation>Übersicht %p %</translation>
    </message>
    <message>
        <source>Mausrad: Zoom; Ziehen: Verschieben; rechte Taste oder Umschalt ziehen: Bereich vergrößern; Klick: Cursor setzen; Doppelklick: alles zeigen</source>
        <translation>Mausrad: Zoom; Ziehen: Verschieben; rechte Taste oder Umschalt ziehen: Bereich vergrößern; Klick: Cursor setzen; Doppelklick: alles zeigen</translation>
    </message>
    <message>
        <source>Kopf</source>
        <translation>Kopf</translation>
    </message>
    <message>
        <source>Kanäle</source>
        <translation>Kanäle</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>Lücken</source>
        <translation>Lücken</translation>
    </message>
    <message>
        <source>Marken</source>
        <translation>Marken</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht lesen (%1).</source>
        <translation>Die Datei lässt sich nicht lesen (%1).</translation>
    </message>
    <message>
        <source>Die Datei ist keine Aufzeichnung: ihr fehlt der Kopf einer Rohdatendatei.</source>
        <translation>Die Datei ist keine Aufzeichnung: ihr fehlt der Kopf einer Rohdatendatei.</translation>
    </message>
    <message>
        <source>Die Datei endet mitten im Kopf der Aufzeichnung.</source>
        <translation>Die Datei endet mitten im Kopf der Aufzeichnung.</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung ist nicht abgeschlossen: ihm fehlt die Zeile &quot; .data&quot;.</source>
        <translation>Der Kopf der Aufzeichnung ist nicht abgeschlossen: ihm fehlt die Zeile &quot; .data&quot;.</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung ist ungültig (%1).</source>
        <translation>Der Kopf der Aufzeichnung ist ungültig (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung kann nicht geöffnet werden:</source>
        <translation>Die Aufzeichnung kann nicht geöffnet werden:</translation>
    </message>
    <message>
        <source>Der Kopf der Aufzeichnung nennt keine Abtastrate (sampleRate=0).</source>
        <translation>Der Kopf der Aufzeichnung nennt keine Abtastrate (sampleRate=0).</translation>
    </message>
    <message>
        <source>der Datenteil beginnt nicht an einem Vielfachen von 8 Bytes (der Kopf ist beschädigt)</source>
        <translation>der Datenteil beginnt nicht an einem Vielfachen von 8 Bytes (der Kopf ist beschädigt)</translation>
    </message>
    <message>
        <source>der letzte Rahmen ist unvollständig (%1 Bytes)</source>
        <translation>der letzte Rahmen ist unvollständig (%1 Bytes)</translation>
    </message>
    <message>
        <source>die Anzahl im Kopf ist 0: die Aufzeichnung wurde nicht abgeschlossen (%1 Rahmen im Datenteil)</source>
        <translation>die Anzahl im Kopf ist 0: die Aufzeichnung wurde nicht abgeschlossen (%1 Rahmen im Datenteil)</translation>
    </message>
    <message>
        <source>die Anzahl im Kopf (%1) stimmt nicht mit den %2 gezählten Rahmen überein</source>
        <translation>die Anzahl im Kopf (%1) stimmt nicht mit den %2 gezählten Rahmen überein</translation>
    </message>
    <message>
        <source>Lücken im Sample-Index: %1, fehlende Rahmen: %2</source>
        <translation>Lücken im Sample-Index: %1, fehlende Rahmen: %2</translation>
    </message>
    <message>
        <source>Die Datei ist kürzer geworden, während sie offen war; die Ansicht folgt ihr nicht mehr. Öffnen Sie sie neu.</source>
        <translation>Die Datei ist kürzer geworden, während sie offen war; die Ansicht folgt ihr nicht mehr. Öffnen Sie sie neu.</translation>
    </message>
    <message>
        <source>Diese Aufzeichnung wird noch geschrieben; die Ansicht folgt ihr. Bis sie abgeschlossen ist, wird sie nur gelesen.</source>
        <translation>Diese Aufzeichnung wird noch geschrieben; die Ansicht folgt ihr. Bis sie abgeschlossen ist, wird sie nur gelesen.</translation>
    </message>
    <message>
        <source>Diese Aufzeichnung ist nicht vollständig und wird nur gelesen: %1.</source>
        <translation>Diese Aufzeichnung ist nicht vollständig und wird nur gelesen: %1.</translation>
    </message>
    <message>
        <source>Die Reparatur kann die Datei nicht lesen (%1).</source>
        <translation>Die Reparatur kann die Datei nicht lesen (%1).</translation>
    </message>
    <message>
        <source>Die Reparatur findet nichts zu ändern.</source>
        <translation>Die Reparatur findet nichts zu ändern.</translation>
    </message>
    <message>
        <source>Die Anzahl im Kopf ist nicht 0, also wurde die Aufzeichnung nicht abgebrochen; welche Anzahl stimmt, lässt sich nicht sagen.</source>
        <translation>Die Anzahl im Kopf ist nicht 0, also wurde die Aufzeichnung nicht abgebrochen; welche Anzahl stimmt, lässt sich nicht sagen.</translation>
    </message>
    <message>
        <source>Der Kopf hat keine Zeile &quot;numSamples=&quot; für die Anzahl.</source>
        <translation>Der Kopf hat keine Zeile &quot;numSamples=&quot; für die Anzahl.</translation>
    </message>
    <message>
        <source>Die Anzahl passt nicht in das Feld des Kopfes (32 Bit).</source>
        <translation>Die Anzahl passt nicht in das Feld des Kopfes (32 Bit).</translation>
    </message>
    <message>
        <source>Das Feld für die Anzahl im Kopf ist zu kurz.</source>
        <translation>Das Feld für die Anzahl im Kopf ist zu kurz.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung kann nicht repariert werden.</source>
        <translation>Die Aufzeichnung kann nicht repariert werden.</translation>
    </message>
    <message>
        <source>• die Anzahl im Kopf von %1 auf %2 setzen (Byte %3)</source>
        <translation>• die Anzahl im Kopf von %1 auf %2 setzen (Byte %3)</translation>
    </message>
    <message>
        <source>• den unvollständigen letzten Rahmen abschneiden (%1 Bytes; Dateigröße %2 → %3 Bytes)</source>
        <translation>• den unvollständigen letzten Rahmen abschneiden (%1 Bytes; Dateigröße %2 → %3 Bytes)</translation>
    </message>
    <message>
        <source>Die Reparatur würde:</source>
        <translation>Die Reparatur würde:</translation>
    </message>
    <message>
        <source>Die Lücken im Sample-Index bleiben (%1): Rahmen ändert die Reparatur nicht.</source>
        <translation>Die Lücken im Sample-Index bleiben (%1): Rahmen ändert die Reparatur nicht.</translation>
    </message>
    <message>
        <source>Sonst bleibt die Datei, wie sie ist. Jetzt reparieren?</source>
        <translation>Sonst bleibt die Datei, wie sie ist. Jetzt reparieren?</translation>
    </message>
    <message>
        <source>Die Reparatur ist fehlgeschlagen (%1).</source>
        <translation>Die Reparatur ist fehlgeschlagen (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung ist repariert.</source>
        <translation>Die Aufzeichnung ist repariert.</translation>
    </message>
    <message>
        <source>Exportieren</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>CSV (Text, Werte in Einheiten)</source>
        <translation>CSV (Text, Werte in Einheiten)</translation>
    </message>
    <message>
        <source>BDF+ (24 Bit, jeder Wert exakt)</source>
        <translation>BDF+ (24 Bit, jeder Wert exakt)</translation>
    </message>
    <message>
        <source>EDF+ (16 Bit)</source>
        <translation>EDF+ (16 Bit)</translation>
    </message>
    <message>
        <source>Format:</source>
        <translation>Format:</translation>
    </message>
    <message>
        <source>Sichtbarer Bereich</source>
        <translation>Sichtbarer Bereich</translation>
    </message>
    <message>
        <source>Ganze Aufzeichnung</source>
        <translation>Ganze Aufzeichnung</translation>
    </message>
    <message>
        <source>BDF+ hält jeden Wert des Wandlers exakt und die Marken als Annotationen; es wird immer die ganze Aufzeichnung exportiert.</source>
        <translation>BDF+ hält jeden Wert des Wandlers exakt und die Marken als Annotationen; es wird immer die ganze Aufzeichnung exportiert.</translation>
    </message>
    <message>
        <source>EDF+ hält nur 16 der 24 Bit des Wandlers: ein Schritt in der Datei sind 256 Schritte des Wandlers, jeder Wert liegt höchstens einen halben Schritt (1/131072 des Bereichs) neben dem aufgezeichneten. BDF+ hält jeden Wert exakt. Es wird immer die ganze Aufzeichnung exportiert.</source>
        <translation>EDF+ hält nur 16 der 24 Bit des Wandlers: ein Schritt in der Datei sind 256 Schritte des Wandlers, jeder Wert liegt höchstens einen halben Schritt (1/131072 des Bereichs) neben dem aufgezeichneten. BDF+ hält jeden Wert exakt. Es wird immer die ganze Aufzeichnung exportiert.</translation>
    </message>
    <message>
        <source>CSV mit einer Zeile je Rahmen, Zeit in Sekunden ab dem Start, Werte in den Einheiten der Kanäle und den Marken in der letzten Spalte.</source>
        <translation>CSV mit einer Zeile je Rahmen, Zeit in Sekunden ab dem Start, Werte in den Einheiten der Kanäle und den Marken in der letzten Spalte.</translation>
    </message>
    <message>
        <source>BDF+-Dateien (*.bdf)</source>
        <translation>BDF+-Dateien (*.bdf)</translation>
    </message>
    <message>
        <source>EDF+-Dateien (*.edf)</source>
        <translation>EDF+-Dateien (*.edf)</translation>
    </message>
    <message>
        <source>CSV-Dateien (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>Der Export würde die Aufzeichnung selbst überschreiben.</source>
        <translation>Der Export würde die Aufzeichnung selbst überschreiben.</translation>
    </message>
    <message>
        <source>Exportiere %1...</source>
        <translation>Exportiere %1...</translation>
    </message>
    <message>
        <source>Exportiert: %1</source>
        <translation>Exportiert: %1</translation>
    </message>
    <message>
        <source>Export abgebrochen.</source>
        <translation>Export abgebrochen.</translation>
    </message>
    <message>
        <source>Export fehlgeschlagen.</source>
        <translation>Export fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Der Export nach %1 ist fehlgeschlagen (%2).</source>
        <translation>Der Export nach %1 ist fehlgeschlagen (%2).</translation>
    </message>
    <message>
        <source>Ansicht als PNG speichern</source>
        <translation>Ansicht als PNG speichern</translation>
    </message>
    <message>
        <source>PNG-Bilder (*.png)</source>
        <translation>PNG-Bilder (*.png)</translation>
    </message>
    <message>
        <source>Gespeichert: %1</source>
        <translation>Gespeichert: %1</translation>
    </message>
    <message>
        <source>das Bild kann nicht geschrieben werden</source>
        <translation>das Bild kann nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Die Ansicht kann nicht als %1 gespeichert werden (%2).</source>
        <translation>Die Ansicht kann nicht als %1 gespeichert werden (%2).</translation>
    </message>
    <message>
        <source>%1 Zeilen der Markendatei ohne Marke übersprungen (die erste: Zeile %2, %3).</source>
        <translation>%1 Zeilen der Markendatei ohne Marke übersprungen (die erste: Zeile %2, %3).</translation>
    </message>
    <message>
        <source>Die Markendatei lässt sich nicht lesen (%1).</source>
        <translation>Die Markendatei lässt sich nicht lesen (%1).</translation>
    </message>
    <message>
        <source>Die Aufzeichnung wird noch geschrieben: ihre Marken lassen sich erst danach ändern.</source>
        <translation>Die Aufzeichnung wird noch geschrieben: ihre Marken lassen sich erst danach ändern.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung wird noch geprüft.</source>
        <translation>Die Aufzeichnung wird noch geprüft.</translation>
    </message>
    <message>
        <source>Die Aufzeichnung ist nicht vollständig und wird nur gelesen.</source>
        <translation>Die Aufzeichnung ist nicht vollständig und wird nur gelesen.</translation>
    </message>
    <message>
        <source>Zeit</source>
        <translation>Zeit</translation>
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
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Die Aufzeichnung hat keine Marken.</source>
        <translation>Die Aufzeichnung hat keine Marken.</translation>
    </message>
    <message>
        <source>Ein Klick zeigt die Marke; ein Doppelklick auf den Text benennt sie um.</source>
        <translation>Ein Klick zeigt die Marke; ein Doppelklick auf den Text benennt sie um.</translation>
    </message>
    <message>
        <source>Ein Klick zeigt die Marke.</source>
        <translation>Ein Klick zeigt die Marke.</translation>
    </message>
    <message>
        <source>Die Markendatei wurde inzwischen geändert; die Marken sind neu gelesen. Bitte versuchen Sie es noch einmal.</source>
        <translation>Die Markendatei wurde inzwischen geändert; die Marken sind neu gelesen. Bitte versuchen Sie es noch einmal.</translation>
    </message>
    <message>
        <source>Die Marken konnten nicht gespeichert werden (%1). Die Markendatei ist unverändert.</source>
        <translation>Die Marken konnten nicht gespeichert werden (%1). Die Markendatei ist unverändert.</translation>
    </message>
    <message>
        <source>Die Marke „%1“ löschen?</source>
        <translation>Die Marke „%1“ löschen?</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Abtastrate</source>
        <translation>Abtastrate</translation>
    </message>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>Mittelung</source>
        <translation>Mittelung</translation>
    </message>
    <message>
        <source>Beginn</source>
        <translation>Beginn</translation>
    </message>
    <message>
        <source>unbekannt (timestamp=%1)</source>
        <translation>unbekannt (timestamp=%1)</translation>
    </message>
    <message>
        <source>Erzeuger</source>
        <translation>Erzeuger</translation>
    </message>
    <message>
        <source>Gerät</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Messung</source>
        <translation>Messung</translation>
    </message>
    <message>
        <source>Kommentar</source>
        <translation>Kommentar</translation>
    </message>
    <message>
        <source>Daten ab</source>
        <translation>Daten ab</translation>
    </message>
    <message>
        <source>Byte %1</source>
        <translation>Byte %1</translation>
    </message>
    <message>
        <source> (kein Vielfaches von 8)</source>
        <translation> (kein Vielfaches von 8)</translation>
    </message>
    <message>
        <source>Rahmen</source>
        <translation>Rahmen</translation>
    </message>
    <message>
        <source>%1 Wörter = %2 Bytes: Index, dann ein Wert je Kanal</source>
        <translation>%1 Wörter = %2 Bytes: Index, dann ein Wert je Kanal</translation>
    </message>
    <message>
        <source>Anzahl im Kopf</source>
        <translation>Anzahl im Kopf</translation>
    </message>
    <message>
        <source>Rahmen in der Datei</source>
        <translation>Rahmen in der Datei</translation>
    </message>
    <message>
        <source>Unvollständiger Rahmen</source>
        <translation>Unvollständiger Rahmen</translation>
    </message>
    <message>
        <source>%1 Bytes am Ende</source>
        <translation>%1 Bytes am Ende</translation>
    </message>
    <message>
        <source>Dauer</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>%1 s</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>Kanal %1: %2</source>
        <translation>Kanal %1: %2</translation>
    </message>
    <message>
        <source>physikalischer Kanal %1, Einheit „%2“, Verstärkung %3, Bereich %4 … %5 V, Skalierung %6 · V + %7, Referenzen %8 / %9 V</source>
        <translation>physikalischer Kanal %1, Einheit „%2“, Verstärkung %3, Bereich %4 … %5 V, Skalierung %6 · V + %7, Referenzen %8 / %9 V</translation>
    </message>
    <message>
        <source>Kommentar: %1</source>
        <translation>Kommentar: %1</translation>
    </message>
    <message>
        <source>Kanal %1: %2 [%3]</source>
        <translation>Kanal %1: %2 [%3]</translation>
    </message>
    <message>
        <source>automatisch</source>
        <translation>automatisch</translation>
    </message>
    <message>
        <source>Der Wertebereich folgt dem sichtbaren Teil; ausgeschaltet gilt der eigene Bereich daneben.</source>
        <translation>Der Wertebereich folgt dem sichtbaren Teil; ausgeschaltet gilt der eigene Bereich daneben.</translation>
    </message>
    <message>
        <source>Maus</source>
        <translation>Maus</translation>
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
        <translation> (Lücke)</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Der Sample-Index läuft ohne Lücke durch.</source>
        <translation>Der Sample-Index läuft ohne Lücke durch.</translation>
    </message>
    <message>
        <source>Lücken im Sample-Index: %1, fehlende Rahmen: %2.</source>
        <translation>Lücken im Sample-Index: %1, fehlende Rahmen: %2.</translation>
    </message>
    <message>
        <source>Die Liste zeigt die ersten %1.</source>
        <translation>Die Liste zeigt die ersten %1.</translation>
    </message>
    <message>
        <source>Art</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>fehlende Rahmen: %1</source>
        <translation>fehlende Rahmen: %1</translation>
    </message>
    <message>
        <source>Index wiederholt</source>
        <translation>Index wiederholt</translation>
    </message>
    <message>
        <source>Index springt um %1 zurück</source>
        <translation>Index springt um %1 zurück</translation>
    </message>
    <message>
        <source> (zu weit für verlorene Rahmen: keine Zeit)</source>
        <translation> (zu weit für verlorene Rahmen: keine Zeit)</translation>
    </message>
</context>
</TS>
