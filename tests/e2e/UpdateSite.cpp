/*
 * Hands the general maker's site this build's signing key and sample program, both fixed at
 * compile time.
 */
#include "UpdateSite.h"

UpdateSite::UpdateSite(const QString& root, const QString& staging)
    : MakerSite(root, staging,
                Tools{.keyFile = primaryKey(),
                      .sampleProgram = QStringLiteral(VF_QUIT_LATER)})
{
}

QString UpdateSite::primaryKey()
{
    return QStringLiteral(VF_FIXTURES_DIR "/keys/primary.key");
}
