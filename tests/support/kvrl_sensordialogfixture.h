#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace kvrl
{
namespace test
{

// The sensor scaling dialog's widgets by object name, with a warning when one is missing.
template <typename T> T* find(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qWarning("no widget %s", name);
    return found;
}

QLineEdit* edit(QWidget* dialog, const char* name);
QPushButton* button(QWidget* dialog, const char* name);
QString text(QWidget* dialog, const char* name);
// The four reference fields in the order ref1, ref2, value 1, value 2.
void setReferences(QWidget* dialog, const QStringList& texts);
// Replaces the field's text by typing, one keystroke at a time, as the user does.
void retype(QLineEdit* field, const QString& typed);

} // namespace test
} // namespace kvrl
