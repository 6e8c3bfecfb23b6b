<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>kvrl::Hardware</name>
    <message>
        <source>Zelquarin-Hardware wurde nicht gefunden. Überprüfen Sie den Anschluss.</source>
        <translation>No Zelquarin Hardware was found. Please, check the connection.</translation>
    </message>
    <message>
        <source>Es besteht keine Verbindung zur Zelquarin-Hardware.</source>
        <translation>A connection to Zelquarin Hardware could not be found.
Please, connect the Hardware and restart this application.</translation>
    </message>
</context>
<context>
    <name>kvrl::devdialog</name>
    <message>
        <source>Select Device</source>
        <translation>Select Device</translation>
    </message>
    <message>
        <source>&amp;ok</source>
        <translation>Ok</translation>
    </message>
    <message>
        <source>zelquarin</source>
        <translation>Choose Hardware</translation>
    </message>
</context>
</TS>
