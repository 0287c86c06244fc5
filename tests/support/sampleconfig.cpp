#include "tests/support/sampleconfig.h"

ConfigRecord sampleConfig()
{
    ConfigRecord config;
    config.cddaFolder = QStringLiteral("c:\\cdda");
    config.l3encFolder = QStringLiteral("c:\\l3enc");
    config.mp3Folder = QStringLiteral("c:\\mp3");
    config.cdDrive = QStringLiteral("d:");
    config.stereo = 1;
    config.bitrateCode = 9;
    config.crcCheck = 1;
    config.cdDriver = qint16(CdDriver::Ide);
    config.jitterCorrection = 0;
    config.scsiDevice = settings::Number::integer(0);
    return config;
}
