#include "updates/WorkFolder.h"

#include "platform/FileMoves.h"

#include <QDir>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

Outcome<std::shared_ptr<WorkFolder>> WorkFolder::create(const QString& temp)
{
    const QString name = QStringLiteral("VarnFenn-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = QDir(temp).filePath(name);
    if (!QDir().mkpath(path))
        return PlatformError{QStringLiteral("The folder \u201c%1\u201d couldn't be created.").arg(path)};
    return std::shared_ptr<WorkFolder>(new WorkFolder(path));
}

WorkFolder::~WorkFolder()
{
    if (!m_path.isEmpty())
        FileMoves::remove(m_path);
}

QFuture<void> WorkFolder::removeOnWorker()
{
    return QtConcurrent::run([path = std::exchange(m_path, QString())] { FileMoves::remove(path); });
}

QString WorkFolder::archive() const
{
    return m_path + QStringLiteral("/build.zip");
}

QString WorkFolder::expansion() const
{
    return m_path + QStringLiteral("/x");
}
