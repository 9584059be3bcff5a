/*
 * Saves or loads the player's records as a group. LoadAll calls the accessors only for their
 * effect, since first use loads a record.
 */
#include "session/records/PlayerData.h"

namespace session {

void PlayerData::SaveAll() {
    userInfo().Save();
    taskInfo().Save();
    settingInfo().Save();
    accountInfo().Save();
    timeInfo().Save();
    counterInfo().Save();
}

void PlayerData::SaveAllAndFlush() {
    SaveAll();
    PlayerPrefsUtil::Flush();
}

void PlayerData::LoadAll() {
    userInfo();
    taskInfo();
    settingInfo();
    accountInfo();
    timeInfo();
    counterInfo();
    deviceInfo();
}

}  // namespace session
