#pragma once

#include <filesystem>
#include <string>

namespace nr4::testing {

// A private PostgreSQL server for one test program: created with initdb in a
// temporary folder at first use, listening only on a Unix socket in that
// folder (no TCP), run as the "postgres" user (or "nobody") when the tests
// run as root; its users log in without a password, but passwordUser. A guardian process stops it and removes the
// folder when the test program ends, however it ends (a failed test, a crash, a kill).
class PgServer {
public:
    // The program's one server, started by the first call.
    static PgServer& shared();
    // Another server of its own (a test of the clean-up).
    PgServer();

    bool running() const { return m_running; }
    // Why there is no server (for GTEST_SKIP), when there is none.
    const std::string& whyNot() const { return m_whyNot; }

    // libpq's key=value pairs reaching the server's database as its superuser.
    std::string conninfo() const;
    const std::filesystem::path& socketDirectory() const { return m_dir; }

    // The one user who logs in with a password (the server's others need none).
    static constexpr const char* passwordUser = "clerk";

    // A new empty schema of the given stem ("nr4_1_stem"), for one test.
    std::string freshSchema(const std::string& stem);
    // Runs SQL as the superuser; "" when it succeeded, else the server's message.
    std::string execute(const std::string& sql) const;

    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

private:
    void start();

    bool m_running = false;
    std::string m_whyNot;
    std::filesystem::path m_dir;
    int m_guardianPipe = -1;
    int m_guardian = -1;
    int m_schemas = 0;
};

}  // namespace nr4::testing
