<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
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
</TS>
