/*
 * Lets the steps of a job share its one progress: each request for a progress yields a new
 * forwarding object, and a nested job runs directly on the shared one. The steps own only the
 * forwarder, so the job's progress must outlive it.
 */
#include "platform/ui/job_ui.h"

namespace nr4::ui {
namespace {

class SharedProgress : public Progress {
public:
    explicit SharedProgress(Progress& job)
        : m_job(job)
    {
    }
    void setText(const std::string& text) override { m_job.setText(text); }
    void setProgress(long long done, long long total) override { m_job.setProgress(done, total); }
    bool cancelled() const override { return m_job.cancelled(); }
    void setCancelText(const std::string& text) override { m_job.setCancelText(text); }
    void resume() override { m_job.resume(); }

private:
    Progress& m_job;
};

}  // namespace

std::unique_ptr<Progress> JobUi::progress(const std::string&) { return std::make_unique<SharedProgress>(m_progress); }

RunEnd JobUi::runJob(const std::string&, const std::function<void(Progress&)>& work)
{
    work(m_progress);
    // Asked after work returns, so a Cancel still standing then counts even if work had finished.
    return m_progress.cancelled() ? RunEnd::Cancelled : RunEnd::Completed;
}

}  // namespace nr4::ui
