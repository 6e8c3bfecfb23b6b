#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

namespace kvrl::test
{

// A test class whose every test function starts with a new, empty temporary directory; path() names a
// file in it. Test classes derive from it and declare no init() of their own.
class ScratchDirTest : public QObject
{
    Q_OBJECT

protected:
    QString path(const QString& name) const { return _dir->filePath(name); }
    std::string stdPath(const QString& name) const { return path(name).toStdString(); }

    std::unique_ptr<QTemporaryDir> _dir;

private slots:
    void init();
};

} // namespace kvrl::test
