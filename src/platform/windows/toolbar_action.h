#pragma once

namespace nr4::windows {

// The frame's thirteen toolbar buttons, passed on to the active list or form.
enum class ToolbarAction {
    FirstPage,
    PriorPage,
    PriorRecord,
    Locate,
    NextRecord,
    NextPage,
    LastPage,
    Select,
    Insert,
    Change,
    Delete,
    History,
    Help,
};

// A document window that acts on toolbar presses. Returns false when the
// action means nothing to it.
class ToolbarTarget {
public:
    virtual ~ToolbarTarget() = default;
    virtual bool toolbarAction(ToolbarAction action) = 0;
};

}  // namespace nr4::windows
