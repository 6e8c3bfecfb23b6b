<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>kvrl::Hardware</name>
    <message>
        <source>Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.</source>
        <translation>Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.</translation>
    </message>
    <message>
        <source>Es besteht keine Verbindung zur Zelquarin-Hardware.</source>
        <translation>Es besteht keine Verbindung zur Zelquarin-Hardware.</translation>
    </message>
</context>
<context>
    <name>kvrl::devdialog</name>
    <message>
        <source>Select Device</source>
        <translation>Gerät auswählen</translation>
    </message>
    <message>
        <source>&amp;ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>zelquarin</source>
        <translation>Hardware-Auswahl</translation>
    </message>
</context>
</TS>
