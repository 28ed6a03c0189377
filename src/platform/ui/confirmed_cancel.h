#pragma once

#include "platform/ui/message.h"
#include "platform/ui/ui.h"

namespace nr4::ui {

// A progress whose Cancel is asked about before it stops the job: Yes stops
// it, No takes the Cancel back and the job goes on. Read cancelled() from the
// job's own thread only.
class ConfirmedCancel : public Progress {
public:
    ConfirmedCancel(Progress& inner, Ui& ui, Message question)
        : m_inner(inner)
        , m_ui(ui)
        , m_question(std::move(question))
    {
    }
    void setText(const std::string& text) override { m_inner.setText(text); }
    void setProgress(long long done, long long total) override { m_inner.setProgress(done, total); }
    void setCancelText(const std::string& text) override { m_inner.setCancelText(text); }
    void resume() override { m_inner.resume(); }
    bool cancelled() const override
    {
        if (!m_stopped && m_inner.cancelled()) {
            if (m_ui.ask(m_question))
                m_stopped = true;
            else
                m_inner.resume();
        }
        return m_stopped;
    }

private:
    Progress& m_inner;
    Ui& m_ui;
    Message m_question;
    mutable bool m_stopped = false;
};

}  // namespace nr4::ui
