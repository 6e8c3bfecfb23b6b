#pragma once

#include "kvrl_configuration.h"
#include "kvrl_smartptr.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace Ui
{
class DlgOptionsLogger;
}

namespace kvrl
{

class DialogProgress;
class DialogSettings;
class Hardware;

// What to do with the data a logger device holds: download them into a raw data file (with progress and
// abort), take over the set-up stored with them as the project's configuration, or erase them (offering
// to download them first). The device work is Hardware's; this dialog drives it and follows its result
// signals. Built anew for every opening: construct, exec, read takenOverConfiguration, delete.
class DialogOptLogger : public QDialog
{
    Q_OBJECT

public:
    explicit DialogOptLogger(QWidget* parent);
    ~DialogOptLogger() override;

    // The device's set-up as the user confirmed it in the settings dialog; empty when nothing was taken
    // over.
    SmartPtr<Configuration> takenOverConfiguration() const { return _takenOverConfiguration; }

    // The progress window of the running or last store, while it exists.
    DialogProgress* progressWindow() const;

    // Centred on the opener's window; offers the operations only when the device holds a configuration.
    int exec() override;

public slots:
    void onBtnClickedStore();
    void onBtnClickedErase();
    void onBtnClickedConfiguration();
    void accept() override;
    void onProgressButtonClicked();
    void onDataErasureResults(bool success);
    void onDataStoreResults(bool success, bool finish, unsigned int progress);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The file chooser; an empty result means the user cancelled.
    virtual QString askSaveFileName(const QString& title, const QString& proposal, const QString& filter);

private:
    void store();
    void erase();
    // Ends a store that failed or could not be aborted: the progress window reports it and can be closed.
    void endFailedStore();
    void setOperationsEnabled(bool enabled);
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text);

    Ui::DlgOptionsLogger* _p_ui;
    Hardware* _p_hardware; // not owned
    SmartPtr<Configuration> _takenOverConfiguration;
    QPointer<DialogProgress> _p_progress;       // a child; deletes itself when the user closes it
    QPointer<DialogSettings> _p_settingsDialog; // a child, kept for the last take-over
    bool _dataSaved = false;                    // a store has finished since the dialog was shown
    bool _storing = false;
    bool _storeAborted = false; // the user asked to abort the running store
    bool _erased = false;
    // The user asked to store first and erase afterwards. Holds only while that store runs and until its
    // progress window is closed after it completed; any other end of that store drops it.
    bool _eraseAfterStore = false;
};

} // namespace kvrl
