// The exporter against a PostgreSQL server that fails it (label postgres): exit 1 with a
// message naming host, port and database and the server's reason, never the password,
// and the previous output file kept; a malformed URI is a usage error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../data/PgTestServer.h"
#include "platform/Files.h"

namespace oxqr {
namespace {

namespace fs = std::filesystem;


struct TRun {
  int Status = -1;
  std::string Out, Err;
};

// The exporter with `args`, with `env` ("NAME=value ...") in front; arguments in single quotes.
TRun Exporter(const std::vector<std::string>& args, const std::string& env = "") {
  const fs::path dir = fs::temp_directory_path();
  const std::string stem = "oxqr_faults_" + std::to_string(::getpid());
  std::string cmd = env + " '" + OXQR_EXPORTER + "' --quiet";
  for (const auto& a : args) cmd += " '" + a + "'";
  cmd += " >'" + (dir / (stem + ".out")).string() + "' 2>'" + (dir / (stem + ".err")).string() + "'";
  TRun r;
  const int st = std::system(cmd.c_str());
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.Out = ReadFileBytes((dir / (stem + ".out")).string());
  r.Err = ReadFileBytes((dir / (stem + ".err")).string());
  return r;
}

TEST(ExporterServerFaults, ExitOneNamingTheServerAndKeepingThePreviousOutput) {
  OXQR_REQUIRE_POSTGRES();
  const std::string server = test::PgServerUri();
  const std::string tcp = test::Env("OXQR_TEST_POSTGRES_TCP_URI");
  const std::string password = test::Env("OXQR_TEST_POSTGRES_PASSWORD");
  const std::string port = tcp.substr(tcp.rfind(':') + 1, tcp.rfind('/') - tcp.rfind(':') - 1);

  // Sample databases each missing what a report needs.
  const std::string noOrders = test::PgNewDatabase(server, "noorders");
  test::PgExec(noOrders, "CREATE TABLE customer (CustNo integer)");
  const std::string noColumn = test::PgNewDatabase(server, "nocolumn");
  test::PgExec(noColumn, "CREATE TABLE customer (CustNo integer); INSERT INTO customer VALUES (1);"
                         "CREATE TABLE orders (CustNo integer, OrderNo integer)");
  const std::string slow = test::PgNewDatabase(server, "slow");
  test::PgExec(slow, "CREATE TABLE customer (CustNo integer, Company text);"
                     "INSERT INTO customer SELECT n, 'c' FROM generate_series(1, 20) AS n;"
                     "CREATE TABLE orders (CustNo integer, OrderNo integer);"
                     "CREATE VIEW slow_customer AS SELECT * FROM customer WHERE pg_sleep(0.5) IS NOT NULL;"
                     "ALTER TABLE customer RENAME TO customer_data; ALTER VIEW slow_customer RENAME TO customer");
  const std::string reader = "oxqr_cli_reader_" + std::to_string(::getpid());
  test::PgExec(test::PgDemoDatabase(), "DROP ROLE IF EXISTS " + reader + "; CREATE ROLE " + reader + " LOGIN");
  std::string readerUri = test::PgDemoDatabase();
  readerUri.replace(readerUri.find("postgres@"), 9, reader + "@");

  struct TCase {
    std::string What, Uri, HostPort, Database, Reason;
    std::vector<std::string> Extra;
    int Status = 1;  // 2: the definition names what the data lacks, a fault of the definition
  } cases[] = {
      {"server not running", "postgresql://postgres@127.0.0.1:1/postgres", "127.0.0.1:1", "postgres", "refused", {}},
      {"wrong password", "postgresql://postgres:Wr0ngSecret@127.0.0.1:" + port + "/postgres", "127.0.0.1:" + port,
       "postgres", "password authentication failed", {}},
      {"unknown database", test::PgUriWithDatabase(server, "no_such_db"), ":" + port, "no_such_db", "does not exist", {}},
      {"unknown table", noOrders, ":" + port, "", "Table \"orders\" does not exist", {}},
      {"unknown column", noColumn, ":" + port, "", "unknown field 'Company' in dataset Customer (fields: custno) of server", {}, 2},
      {"permission denied", readerUri, ":" + port, "", "permission denied for table customer", {}},
      {"statement timeout", slow, ":" + port, "", "statement timeout", {"--set", "Database.StatementTimeout=1"}},
  };
  const fs::path output = fs::temp_directory_path() / ("oxqr_faults_" + std::to_string(::getpid()) + ".pdf");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    std::ofstream(output) << "the previous export";
    std::vector<std::string> args = c.Extra;
    for (const std::string a : {"--db", c.Uri.c_str(), "customers", output.c_str()}) args.push_back(a);
    const TRun r = Exporter(args, "PGPASSWORD=");
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find(c.HostPort), std::string::npos) << r.Err;
    EXPECT_NE(r.Err.find("database \"" + c.Database), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("Wr0ngSecret"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find(password), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFileBytes(output.string()), "the previous export");
  }
  fs::remove(output);
}

TEST(ExporterServerFaults, MalformedUriIsAUsageErrorAndListHidesThePassword) {
  const TRun malformed = Exporter({"--db", "postgresql://u:Secr%zzet@host/db", "customers", "x.pdf"});
  EXPECT_EQ(malformed.Status, 2);
  EXPECT_NE(malformed.Err.find("malformed database URI"), std::string::npos) << malformed.Err;
  EXPECT_EQ(malformed.Err.find("Secr"), std::string::npos) << malformed.Err;

  OXQR_REQUIRE_POSTGRES();  // --list opens the sample reports' tables
  const TRun list = Exporter({"--db", test::PgDemoDatabase() + "&password=Other", "--list"});
  EXPECT_EQ(list.Status, 0) << list.Err;
  EXPECT_NE(list.Out.find("&password=***"), std::string::npos) << list.Out;
  EXPECT_EQ(list.Out.find("Other"), std::string::npos) << list.Out;
}

}  // namespace
}  // namespace oxqr
