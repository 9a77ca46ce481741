#include "RunSetup.h"

void applySetup(CommandRun& run, const RunSetup& setup)
{
    run.SetLinkFactory(makeLinkFactory(setup.link));
    run.SetCommand(setup.command);
    run.SetFirmwarePath(setup.firmwarePath);
    run.SetImageKind(setup.firmwareKind);
    run.SetImage(setup.image);
    run.SetRawImageAddress(setup.rawImageAddress);
    run.SetGoCommandAddress(setup.goAddress);
    run.SetGoAddress(setup.autoStartAddress);
    run.SetAutoStart(setup.autoStart);
    run.SetVerify(setup.verify);
    run.SetVerifyByReadBack(setup.verifyByReadBack);
    run.SetChangedOnly(setup.changedOnly);
    run.SetReadAddress(setup.readAddress);
    run.SetReadLength(setup.readLength);
    run.SetErasePages(setup.erasePages);
    run.SetProtectSectors(setup.protectSectors);
    run.SetUnprotectBeforeUpload(setup.unprotectBeforeUpload);
    run.SetReadUniqueId(setup.readUniqueId);
    run.SetSerialNumber(setup.serialNumber);
    run.SetRetries(setup.retries);
}
