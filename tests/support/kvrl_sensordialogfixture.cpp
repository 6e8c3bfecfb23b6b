/*
 * Reaches the sensor scaling dialog's widgets by object name; text and setReferences use the
 * result unchecked, so their fields must exist.
 */
#include "kvrl_sensordialogfixture.h"

#include <QtTest>

namespace kvrl
{
namespace test
{

QLineEdit* edit(QWidget* dialog, const char* name)
{
    return find<QLineEdit>(dialog, name);
}

QPushButton* button(QWidget* dialog, const char* name)
{
    return find<QPushButton>(dialog, name);
}

QString text(QWidget* dialog, const char* name)
{
    return edit(dialog, name)->text();
}

void setReferences(QWidget* dialog, const QStringList& texts)
{
    // Missing entries of texts read as empty strings, so a shorter list clears the remaining
    // fields.
    const char* names[] = {"lineEditRef1", "lineEditRef2", "lineEditTr1", "lineEditTr2"};
    for (int i = 0; i < 4; ++i)
        edit(dialog, names[i])->setText(texts.value(i));
}

void retype(QLineEdit* field, const QString& typed)
{
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, typed);
}

} // namespace test
} // namespace kvrl
