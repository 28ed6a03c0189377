#pragma once

#include "platform/records/backend.h"
#include "platform/records/owner.h"
#include "platform/records/pg/setting.h"

#include <chrono>
#include <functional>
#include <memory>

namespace nr4::records::pg {

// What OwnerOptions::backend takes so that an owner keeps its record files as
// tables of the setting's schema: each owner its own session, opened when its
// first file opens (a server that cannot be reached fails that open).
std::function<std::unique_ptr<OwnerBackend>(std::chrono::milliseconds)> serverBackend(ConnectionSetting setting);

}  // namespace nr4::records::pg
