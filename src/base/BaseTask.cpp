/*
 * Wraps a callback as a named, numbered job whose Run hands the callback a context filled from the
 * task's fields and contains what it throws.
 */
#include "base/BaseTask.h"

#include "base/Logger.h"

#include <atomic>
#include <exception>

namespace {

// Atomic so that tasks made on several threads at once get different serials; the first is 1.
std::atomic<int> g_taskSerial{0};

}  // namespace

CBaseTask::CBaseTask(void* owner, std::wstring name, TaskCallback callback)
    : _callback(std::move(callback)),
      _serial(g_taskSerial.fetch_add(1) + 1),
      _name(std::move(name)),
      _owner(owner) {}

void CBaseTask::Run() {
  TaskContext context;
  context.owner = _owner;
  context.cancelEvent = _cancelEvent;
  context.reserved1 = _reserved1;
  context.reserved2 = _reserved2;
  context.serial = _serial;
  context.name = _name;
  try {
    _callback(&context);
  } catch (const std::exception& e) {
    LOG_ERROR(L"task %ls (%d) threw: %hs", _name.c_str(), _serial, e.what());
  } catch (...) {
    LOG_ERROR(L"task %ls (%d) threw", _name.c_str(), _serial);
  }
  // Reached after an exception too, so done means finished, not succeeded.
  _done = true;
}

// Accepts an empty callback; Run then catches and logs the std::bad_function_call.
std::shared_ptr<CBaseTask> CreateBaseTask(void* owner, const std::wstring& name,
                                          TaskCallback callback) {
  return std::make_shared<CBaseTask>(owner, name, std::move(callback));
}

std::shared_ptr<CBaseTask> MakeBaseTask(void* owner, const std::wstring& name,
                                        TaskCallback callback) {
  if (!callback) return nullptr;
  return CreateBaseTask(owner, name, std::move(callback));
}
