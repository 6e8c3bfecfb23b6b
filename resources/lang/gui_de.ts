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
</TS>
