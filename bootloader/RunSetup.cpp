#include "RunSetup.h"

void applySetup(CommandRun& run, const RunSetup& setup)
{
    run.setLinkFactory(makeLinkFactory(setup.link));
    run.setCommand(setup.command);
    run.setFirmwarePath(setup.firmwarePath);
    run.setImageKind(setup.firmwareKind);
    run.setImage(setup.image);
    run.setRawImageAddress(setup.rawImageAddress);
    run.setGoCommandAddress(setup.goAddress);
    run.setGoAddress(setup.autoStartAddress);
    run.setAutoStart(setup.autoStart);
    run.setVerify(setup.verify);
    run.setVerifyByReadBack(setup.verifyByReadBack);
    run.setChangedOnly(setup.changedOnly);
    run.setReadAddress(setup.readAddress);
    run.setReadLength(setup.readLength);
    run.setErasePages(setup.erasePages);
    run.setProtectSectors(setup.protectSectors);
    run.setUnprotectBeforeUpload(setup.unprotectBeforeUpload);
    run.setReadUniqueId(setup.readUniqueId);
    run.setSerialNumber(setup.serialNumber);
    run.setRetries(setup.retries);
}
