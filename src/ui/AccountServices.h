#pragma once

#include <string>

class DataMgr;
class LogicMgr;
class UserInfoMgr;

// The application logic as the account windows (login, QR login, about and settings) reach it:
// the logic manager for their requests, the holder of the signed-in user and the application
// data (the channel). The program's are the process-wide ones; a test installs its own, whose
// results come back to the windows through the window manager's getters as the program's do.
LogicMgr& AccountLogic();
UserInfoMgr& AccountUsers();
// The brand key of the application data.
std::string AccountChannel();
// Null restores the process-wide one.
void SetAccountServices(LogicMgr* logic, UserInfoMgr* users, DataMgr* data);
