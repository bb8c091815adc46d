/*
 * Routes account logic, user and channel lookups to installed objects, or to the shared instances
 * where none is set.
 */
#include "ui/AccountServices.h"

#include "logic/DataMgr.h"
#include "logic/UserInfoMgr.h"
#include "logicmgr/LogicMgr.h"

namespace {

LogicMgr* g_logic = nullptr;
UserInfoMgr* g_users = nullptr;
DataMgr* g_data = nullptr;

}  // namespace

LogicMgr& AccountLogic() { return g_logic ? *g_logic : LogicMgr::Instance(); }

UserInfoMgr& AccountUsers() { return g_users ? *g_users : UserInfoMgr::Instance(); }

std::string AccountChannel() { return (g_data ? *g_data : DataMgr::Instance()).GetChannel(); }

// The pointers are not owned, so each object must outlive its use here.
void SetAccountServices(LogicMgr* logic, UserInfoMgr* users, DataMgr* data) {
  g_logic = logic;
  g_users = users;
  g_data = data;
}
