/*
 * Starts a throwaway PostgreSQL server and ties its life to the test process. The start picks the
 * installed programs and an account, makes the folder, forks a guardian, then runs initdb, edits
 * the logins and starts the server; a step that fails leaves its reason and no running server. The
 * guardian blocks on a pipe whose write end the test process holds, so the end of that process, or
 * the destructor, sets off the clean-up. SQL then goes through a new libpq connection per call.
 */
#include "support/pg_server.h"

#include <libpq-fe.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace nr4::testing {
namespace {

struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
    bool drop = false;  // run the server's programs as this account
};

// The newest Debian server's programs: /usr/lib/postgresql/VERSION/bin.
std::filesystem::path serverPrograms()
{
    std::error_code ec;
    std::filesystem::path best;
    int bestVersion = -1;
    for (std::filesystem::directory_iterator it("/usr/lib/postgresql", ec), end; !ec && it != end; it.increment(ec)) {
        const auto bin = it->path() / "bin";
        if (!std::filesystem::exists(bin / "initdb", ec) || !std::filesystem::exists(bin / "pg_ctl", ec))
            continue;
        // Compared as numbers, so that 10 ranks above 9; a folder name without leading digits
        // counts as 0.
        const int version = std::atoi(it->path().filename().c_str());
        if (version > bestVersion) {
            bestVersion = version;
            best = bin;
        }
    }
    return best;
}

// Runs a program of the server as the account, its output into log; its exit status.
int runAs(const Account& account, const std::vector<std::string>& argv, const std::filesystem::path& log)
{
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        const int in = open("/dev/null", O_RDONLY);
        if (in >= 0) {
            dup2(in, 0);
            close(in);
        }
        // The order matters: once setuid has given up root, the groups could no longer be changed.
        // The log was opened before this, still with the caller's rights.
        if (account.drop && (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0))
            _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // execv does not search PATH, so the first argument must be a full path; the list must end
        // in a null pointer.
        execv(args[0], args.data());
        // Reached when execv fails. _exit leaves out the exit handlers and buffered output
        // inherited from the test program.
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // A program ended by a signal gives -1, like a failed fork; the callers that look at the
    // result take anything but 0 as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string tail(const std::filesystem::path& log)
{
    std::ifstream in(log);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// Replaces libpq's default notice processor, which prints to stderr.
void quietly(void*, const char*) { }

}  // namespace

PgServer& PgServer::shared()
{
    static PgServer server;
    return server;
}

PgServer::PgServer() { start(); }

void PgServer::start()
{
    const auto bin = serverPrograms();
    if (bin.empty()) {
        m_whyNot = "no PostgreSQL server is installed (no initdb and pg_ctl under /usr/lib/postgresql/*/bin)";
        return;
    }
    Account account;
    if (geteuid() == 0) {
        // The server refuses to run as root.
        const passwd* pw = getpwnam("postgres");
        if (!pw)
            pw = getpwnam("nobody");
        if (!pw) {
            m_whyNot = "the tests run as root and there is neither a postgres nor a nobody user to run the server";
            return;
        }
        // The ids are copied at once because getpwnam returns storage that a later call may
        // overwrite.
        account = {pw->pw_uid, pw->pw_gid, true};
    }
    // A short path: the socket's full name must fit in a few dozen characters.
    std::string pattern = "/tmp/nr4-pg-XXXXXX";
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    if (!mkdtemp(pattern.data())) {
        m_whyNot = "no temporary folder for the server";
        return;
    }
    m_dir = pattern;
    // mkdtemp makes the folder for its creator alone; the server's account could not enter it
    // without this change of owner.
    if (account.drop && chown(m_dir.c_str(), account.uid, account.gid) != 0) {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        m_whyNot = "the server's folder cannot be given to its user";
        return;
    }
    const auto data = m_dir / "data";
    const auto log = m_dir / "server.log";

    // The guardian waits for this process to end (its end of the pipe
    // closes), then stops the server and removes the folder.
    int fds[2];
    // Close-on-exec keeps the pipe out of the programs started below. A server holding the write
    // end would keep the guardian waiting for good.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_whyNot = "no pipe for the server's guardian";
        return;
    }
    // Forked before initdb, so that a test program killed during the set-up is cleaned up after as
    // well.
    const pid_t guardian = fork();
    if (guardian == 0) {
        // The guardian's own copy of the write end has to go, or its read would never see the end
        // of the pipe.
        close(fds[1]);
        setsid();  // out of the test's process group: a kill of the group leaves it to clean up
        char byte;
        while (read(fds[0], &byte, 1) != 0 && errno == EINTR) { }
        // An immediate stop skips the orderly shutdown, which data about to be deleted does not
        // need; -w waits for it before the folder goes. Without a started server pg_ctl fails, and
        // its status is ignored.
        runAs(account, {(bin / "pg_ctl").string(), "-D", data.string(), "-m", "immediate", "-w", "stop"}, "/dev/null");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
        _exit(0);
    }
    close(fds[0]);
    m_guardianPipe = fds[1];
    m_guardian = guardian;

    if (runAs(account,
              {(bin / "initdb").string(), "-D", data.string(), "-U", "nr4", "-A", "trust", "-E", "UTF8", "--no-locale",
               "--no-sync"},
              m_dir / "initdb.log")
        != 0) {
        m_whyNot = "initdb failed: " + tail(m_dir / "initdb.log");
        return;
    }
    // Every user logs in without a password but "clerk", who must give one.
    {
        const auto hba = data / "pg_hba.conf";
        std::ifstream in(hba);
        std::stringstream rest;
        rest << in.rdbuf();
        in.close();
        std::ofstream out(hba, std::ios::trunc);
        // PostgreSQL uses the first line of this file that matches a login, so the password rule
        // must stand before the trust lines written by initdb. The old content was read whole
        // before the file was truncated.
        out << "local all " << passwordUser << " scram-sha-256\n" << rest.str();
        if (!out) {
            m_whyNot = "the server's logins cannot be set";
            return;
        }
    }
    // Only the private socket; durability does not matter to a test.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + m_dir.string()
        + "' -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=40"
          " -c shared_buffers=16MB";
    // With -w, pg_ctl returns after the server is ready or 60 seconds have passed, so status 0
    // means that connections can be made.
    if (runAs(account,
              {(bin / "pg_ctl").string(), "-D", data.string(), "-l", log.string(), "-o", options, "-w", "-t", "60",
               "start"},
              m_dir / "pg_ctl.log")
        != 0) {
        m_whyNot = "the server did not start: " + tail(m_dir / "pg_ctl.log") + tail(log);
        return;
    }
    m_running = true;
}

PgServer::~PgServer()
{
    // Closing the pipe is the signal to the guardian; waiting for it means the clean-up has run
    // when the destructor returns. The value is -1 when the start gave up before the pipe.
    if (m_guardianPipe >= 0) {
        close(m_guardianPipe);
        int status = 0;
        while (waitpid(m_guardian, &status, 0) < 0 && errno == EINTR) { }
    }
}

// A host that begins with a slash is taken by libpq as a socket directory; the port then picks the
// socket's name in it.
std::string PgServer::conninfo() const { return "host=" + m_dir.string() + " port=5432 user=nr4 dbname=postgres"; }

std::string PgServer::execute(const std::string& sql) const
{
    PGconn* conn = PQconnectdb(conninfo().c_str());
    std::string error;
    if (PQstatus(conn) != CONNECTION_OK) {
        error = PQerrorMessage(conn);
    } else {
        PQsetNoticeProcessor(conn, quietly, nullptr);
        PGresult* r = PQexec(conn, sql.c_str());
        const auto s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        PQclear(r);
    }
    // A failed connection must be freed too, so both branches end here.
    PQfinish(conn);
    return error;
}

std::string PgServer::freshSchema(const std::string& stem)
{
    // The counter keeps names apart even when two tests use the same stem. It advances also when
    // the creation fails, which the caller sees as an empty name.
    const std::string name = "nr4_" + std::to_string(++m_schemas) + "_" + stem;
    const std::string error = execute("CREATE SCHEMA \"" + name + "\"");
    return error.empty() ? name : std::string();
}

}  // namespace nr4::testing
