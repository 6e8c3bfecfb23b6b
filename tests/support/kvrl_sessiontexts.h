#pragma once

// The program's own texts a session looks for in the message boxes it answers, as they stand in the
// source: Session::text translates them into the language the window runs in.
namespace kvrl::test::sessiontext
{

const char* const mainApp = "MainApp";
const char* const discardNew =
    "Sind Sie sicher, dass sie die Änderungen im aktuellen Projekt verwerfen wollen?";
const char* const discard = "Sind Sie sicher, dass Sie die Änderungen im aktuellen Projekt verwerfen wollen?";
const char* const discardAndQuit = "Sind Sie sicher, dass sie die Anwendung schließen und die Änderungen im "
                                   "aktuellen Projekt verwerfen wollen?";
const char* const busy = "Momentan findet eine Datenerfassung statt.\nBitte beenden Sie sie zuerst.";
const char* const saveFirst =
    "Bitte laden Sie erst ein vorhandenes Projekt oder\nkonfigurieren und speichern Sie "
    "dieses Projekt.\n\nMöchten Sie es jetzt speichern?";
const char* const deviceLogging = "Das Gerät nimmt momentan Daten auf.";
const char* const deviceData =
    "Das Gerät besitzt Aufnahmedaten. Für Datenerfassung muss das Gerät aufgeräumt sein.";

const char* const settings = "DialogSettings";
const char* const noChannel = "Bitte schalten Sie mindestens einen Messkanal ein.";

const char* const sensor = "DialogSensorAdjust";
const char* const referencesTooClose = "Bitte wählen Sie zwei Referenzwerte mit genügend Abstand.";

} // namespace kvrl::test::sessiontext
