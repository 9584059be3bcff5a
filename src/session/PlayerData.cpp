/*
 * Writes the records to the store; flushing is a separate, later step.
 */
#include "session/PlayerData.h"

void PlayerData::SaveAll() {
    userInfo().Save();
    taskInfo().Save();
    settingInfo().Save();
    accountInfo().Save();
    counterInfo().Save();
}

void PlayerData::SaveAllAndFlush() {
    SaveAll();
    PlayerPrefsUtil::Flush();
}
