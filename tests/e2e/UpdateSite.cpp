#include "UpdateSite.h"

UpdateSite::UpdateSite(const QString& root, const QString& staging)
    : MakerSite(root, staging,
                Tools{.releaseTool = QStringLiteral(VF_FENN_RELEASE),
                      .keyFile = primaryKey(),
                      .sampleProgram = QStringLiteral(VF_QUIT_LATER)})
{
}

QString UpdateSite::primaryKey()
{
    return QStringLiteral(VF_FIXTURES_DIR "/keys/primary.key");
}
