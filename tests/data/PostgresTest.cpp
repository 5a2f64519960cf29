// Tables and queries on a real PostgreSQL server (label postgres): the same records and
// field types as the SQLite file, streaming master-detail reads, read-only transactions,
// and the faults a server brings, each named by host, port and database, never the password.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <cstdlib>
#include <functional>
#include <set>

#include "PgTestServer.h"
#include "TestDatabases.h"
#include "data/DatabaseSettings.h"
#include "data/Postgres.h"
#include "data/Query.h"
#include "data/Table.h"

namespace oxqr {
namespace {

using test::PgDemoDatabase;

using test::ErrorOf;

void Open(TTable& t, const std::string& db, const std::string& table) {
  t.DatabaseName = db;
  t.TableName = table;
  t.Open();
}

void Open(TQuery& q, const std::string& db, const std::string& sql) {
  q.DatabaseName = db;
  q.SQL = sql;
  q.Open();
}

// The customer table with its orders as a detail table linked on CustNo, both open.
struct TCustomerOrders {
  explicit TCustomerOrders(const std::string& db) {
    Open(Customers, db, "customer");
    Orders.MasterSource = &Source;
    Orders.MasterFields = "CustNo";
    Orders.IndexName = "CustNo";
    Open(Orders, db, "orders");
  }
  TTable Customers;
  TDataSource Source{&Customers};
  TTable Orders;
};

// "host:port" and the database name of the test server, as messages name them.
struct TServerNames {
  std::string HostPort, Database;
};
TServerNames NamesOf(const std::string& uri) {
  TPgConn conn(PQconnectdb(uri.c_str()));
  return {std::string(PQhost(conn.get())) + ":" + PQport(conn.get()), PQdb(conn.get())};
}

void ExpectNamesServer(const std::string& message, const std::string& uri) {
  const TServerNames names = NamesOf(uri);
  EXPECT_NE(message.find(names.HostPort), std::string::npos) << message;
  EXPECT_NE(message.find("database \"" + names.Database + "\""), std::string::npos) << message;
}

TEST(PostgresTables, SameFieldsTypesAndValuesAsTheSqliteFile) {
  OXQR_REQUIRE_POSTGRES();
  for (const char* name : {"customer", "orders", "events", "animals"}) {
    TTable lite, server;
    Open(lite, test::DemoDatabase(), name);
    Open(server, PgDemoDatabase(), name);
    const auto liteFields = lite.Fields(), serverFields = server.Fields();
    ASSERT_EQ(liteFields.size(), serverFields.size()) << name;
    for (std::size_t i = 0; i < liteFields.size(); ++i) {
      EXPECT_TRUE(SameName(liteFields[i]->FieldName, serverFields[i]->FieldName)) << serverFields[i]->FieldName;
      EXPECT_EQ(liteFields[i]->DataType, serverFields[i]->DataType) << name << "." << liteFields[i]->FieldName;
    }
    EXPECT_EQ(lite.RecordCount(), server.RecordCount()) << name;
    int records = 0;
    for (lite.First(), server.First(); !lite.Eof(); lite.Next(), server.Next(), ++records) {
      ASSERT_FALSE(server.Eof()) << name;
      for (std::size_t i = 0; i < liteFields.size(); ++i) {
        const TField& a = *liteFields[i];
        const TField& b = *serverFields[i];
        ASSERT_EQ(a.IsNull(), b.IsNull()) << name << "." << a.FieldName << " record " << records;
        EXPECT_EQ(a.DisplayText(), b.DisplayText()) << name << "." << a.FieldName << " record " << records;
        EXPECT_EQ(a.AsBytes(), b.AsBytes()) << name << "." << a.FieldName;
        EXPECT_EQ(a.AsFloat(), b.AsFloat()) << name << "." << a.FieldName;
      }
    }
    EXPECT_TRUE(server.Eof()) << name;
    EXPECT_GT(records, 0) << name;
  }
}

TEST(PostgresTables, ServerTypesMapToFieldTypes) {
  OXQR_REQUIRE_POSTGRES();
  const std::string db = test::PgNewDatabase(test::PgServerUri(), "types");
  test::PgExec(db,
               "CREATE TABLE t (i2 smallint, i4 integer, i8 bigint, n numeric(10,2), f double precision, s text,"
               " v varchar(9), b boolean, d date, ts timestamp, tz timestamptz, tm time, bin bytea, m money);"
               "INSERT INTO t VALUES (7, 1003, 9000000000, 1234.5, 0.25, 'Café', 'x', true, '2026-03-05',"
               " '2026-03-05 14:07:00', '2026-03-05 14:07:00+00', '14:07:00', '\\x00ff10', 12.5);"
               "INSERT INTO t (i4) VALUES (NULL);");
  TTable t;
  Open(t, db, "T");
  using enum TFieldType;
  const std::vector<std::pair<std::string, TFieldType>> types = {
      {"i2", ftSmallint}, {"i4", ftInteger},  {"i8", ftLargeint}, {"n", ftFloat},   {"f", ftFloat},
      {"s", ftString},    {"v", ftString},    {"b", ftBoolean},   {"d", ftDate},    {"ts", ftDateTime},
      {"tz", ftDateTime}, {"tm", ftTime},     {"bin", ftBlob},    {"m", ftCurrency}};
  for (const auto& [name, type] : types) EXPECT_EQ(t.FieldByName(name).DataType, type) << name;
  EXPECT_EQ(t.FieldByName("i8").AsInteger(), 9000000000);
  EXPECT_EQ(t.FieldByName("n").AsFloat(), 1234.5);
  EXPECT_EQ(t.FieldByName("b").AsString(), "True");
  EXPECT_EQ(t.FieldByName("d").DisplayText(), "3/5/2026");
  EXPECT_EQ(t.FieldByName("ts").DisplayText(), "3/5/2026 2:07:00 PM");
  EXPECT_EQ(t.FieldByName("tm").DisplayText(), "2:07:00 PM");
  EXPECT_EQ(t.FieldByName("bin").AsBytes(), std::string("\x00\xff\x10", 3));
  EXPECT_EQ(t.FieldByName("m").DisplayText(), "$12.50");
  EXPECT_EQ(t.FieldByName("s").AsString(), "Caf\xe9");  // converted to ANSI
  t.Next();
  for (const auto& [name, type] : types) EXPECT_TRUE(t.FieldByName(name).IsNull()) << name;
}

// A master read through a server-side cursor while its detail table and detail query run
// once per master record on the same connection.
TEST(PostgresTables, MasterDetailTablesAndQueriesOnOneConnection) {
  OXQR_REQUIRE_POSTGRES();
  const std::string db = PgDemoDatabase();
  TCustomerOrders linked(db);
  TTable& customers = linked.Customers;
  TTable& orders = linked.Orders;
  TQuery events;
  events.MasterSource = &linked.Source;
  events.SetParam("least", TCell::Float(100));
  Open(events, db, "SELECT OrderNo, ItemsTotal FROM orders\nWHERE CustNo = :custno AND ItemsTotal > :least ORDER BY OrderNo");
  std::set<std::int64_t> seen;
  int bigOrders = 0;
  for (customers.First(); !customers.Eof(); customers.Next()) {
    orders.First();
    int n = 0;
    for (; !orders.Eof(); orders.Next(), ++n) {
      EXPECT_EQ(orders.FieldByName("CustNo").AsInteger(), customers.FieldByName("CustNo").AsInteger());
      EXPECT_TRUE(seen.insert(orders.FieldByName("OrderNo").AsInteger()).second);
      // The query runs within the table's read, which goes on afterwards.
      if (n == 0) {
        for (events.First(); !events.Eof(); events.Next(), ++bigOrders)
          EXPECT_GT(events.FieldByName("ItemsTotal").AsFloat(), 100);
      }
    }
    EXPECT_EQ(orders.RecordCount(), n);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_GT(bigOrders, 0);

  customers.Restrict("Country", TCell::FromAnsi("Canada"));
  int canadians = 0;
  for (customers.First(); !customers.Eof(); customers.Next(), ++canadians)
    EXPECT_EQ(customers.FieldByName("Country").AsString(), "Canada");
  EXPECT_EQ(customers.RecordCount(), canadians);
}

// A detail statement starts its executions for the next master records ahead; however the
// master moves (every record, skipping some, a detail read cut short, the master started
// again), each detail read gives its own master's records, as from the SQLite file.
TEST(PostgresTables, DetailReadAheadFollowsTheMaster) {
  OXQR_REQUIRE_POSTGRES();
  struct TWalk {
    const char* What;
    int Stride;          // details read for every Stride-th master record
    int RowsPerDetail;   // detail records read each time; 0 for all
    bool RestartMaster;  // the master started again after its tenth record
  } walks[] = {{"every record", 1, 0, false},
               {"every third record", 3, 0, false},
               {"details cut short", 1, 1, false},
               {"master started again", 2, 0, true}};
  const auto trace = [](const std::string& db, const TWalk& w) {
    TCustomerOrders linked(db);
    TTable& customers = linked.Customers;
    TTable& orders = linked.Orders;
    std::string out;
    bool restarted = !w.RestartMaster;
    int n = 0;
    for (customers.First(); !customers.Eof(); customers.Next(), ++n) {
      if (!restarted && n == 10) {
        restarted = true;
        customers.First();
      }
      if (n % w.Stride) continue;
      out += std::to_string(customers.FieldByName("CustNo").AsInteger()) + ":";
      orders.First();
      for (int rows = 0; !orders.Eof() && (w.RowsPerDetail == 0 || rows < w.RowsPerDetail); orders.Next(), ++rows)
        out += " " + std::to_string(orders.FieldByName("OrderNo").AsInteger());
      out += "\n";
    }
    return out;
  };
  for (const TWalk& w : walks) {
    SCOPED_TRACE(w.What);
    const std::string lite = trace(test::DemoDatabase(), w);
    EXPECT_GT(lite.size(), 100u);
    EXPECT_EQ(trace(PgDemoDatabase(), w), lite);
  }
}

TEST(PostgresTables, AReportCannotChangeData) {
  OXQR_REQUIRE_POSTGRES();
  const std::string db = test::PgNewDatabase(test::PgServerUri(), "readonly");
  test::PgExec(db, "CREATE SEQUENCE counter; CREATE TABLE t (k integer); INSERT INTO t VALUES (1), (2)");
  {
    TQuery plain;
    const std::string error = ErrorOf([&] { Open(plain, db, "SELECT nextval('counter') AS n"); });
    EXPECT_NE(error.find("read-only transaction"), std::string::npos) << error;
  }
  {
    TTable master;
    Open(master, db, "t");
    TDataSource source{&master};
    TQuery detail;
    detail.MasterSource = &source;
    const std::string error =
        ErrorOf([&] { Open(detail, db, "WITH gone AS (DELETE FROM t RETURNING *)\nSELECT * FROM gone WHERE k = :k"); });
    EXPECT_NE(error.find("read-only transaction"), std::string::npos) << error;
  }
  TTable t;
  Open(t, db, "t");
  EXPECT_EQ(t.RecordCount(), 2);
}

// The faults of a server: each names host, port and database with the server's reason,
// and no message shows a password.
TEST(PostgresFaults, MessagesNameTheServerAndTheReason) {
  OXQR_REQUIRE_POSTGRES();
  const std::string demo = PgDemoDatabase();
  const std::string tcp = test::Env("OXQR_TEST_POSTGRES_TCP_URI");
  const std::string password = test::Env("OXQR_TEST_POSTGRES_PASSWORD");
  ASSERT_FALSE(tcp.empty());
  const std::string reader = "oxqr_reader_" + std::to_string(::getpid());
  test::PgExec(demo, "DROP ROLE IF EXISTS " + reader + "; CREATE ROLE " + reader + " LOGIN");
  std::string readerUri = demo;
  readerUri.replace(readerUri.find("postgres@"), 9, reader + "@");

  struct TCase {
    std::string What, Uri, Sql, Reason;
  } cases[] = {
      {"server not running", "postgresql://postgres@127.0.0.1:1/postgres", "SELECT 1", "refused"},
      {"wrong password", "postgresql://postgres:Wr0ngSecret@" + tcp.substr(tcp.find('@') + 1), "SELECT 1",
       "password authentication failed"},
      {"unknown database", test::PgUriWithDatabase(demo, "no_such_db"), "SELECT 1", "does not exist"},
      {"unknown table", demo, "SELECT * FROM invoices", "relation \"invoices\" does not exist"},
      {"unknown column", demo, "SELECT OrderNo,\n  Nonsense FROM orders", "column \"nonsense\" does not exist"},
      {"SQL error", demo, "SELECT OrderNo\nFROM orders\nWHERE OrderNo >> FROM", "syntax error"},
      {"permission denied", readerUri, "SELECT * FROM customer", "permission denied for table customer"},
  };
  for (const auto& c : cases) {
    TQuery q;
    const std::string error = ErrorOf([&] { Open(q, c.Uri, c.Sql); });
    EXPECT_NE(error.find(c.Reason), std::string::npos) << c.What << ": " << error;
    if (c.What != "server not running") ExpectNamesServer(error, c.Uri);
    EXPECT_EQ(error.find("Wr0ngSecret"), std::string::npos) << error;
    EXPECT_EQ(error.find(password), std::string::npos) << error;
    EXPECT_FALSE(q.Active());
  }
  TQuery q;
  EXPECT_NE(ErrorOf([&] { Open(q, demo, "SELECT OrderNo\nFROM orders\nWHERE OrderNo >> FROM"); }).find("line 3"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { Open(q, demo, "SELECT OrderNo,\n  Nonsense FROM orders"); }).find("line 2"), std::string::npos);

  // The right password from PGPASSWORD, as libpq finds it.
  ::setenv("PGPASSWORD", password.c_str(), 1);
  TTable animals;
  Open(animals, tcp, "pg_class");
  EXPECT_TRUE(animals.Active());
  ::unsetenv("PGPASSWORD");
}

TEST(PostgresFaults, StatementTimeoutCancelsALongStatement) {
  OXQR_REQUIRE_POSTGRES();
  DatabaseSettings().StatementTimeout = 1;
  TQuery q;
  const std::string error = ErrorOf([&] { Open(q, PgDemoDatabase(), "SELECT pg_sleep(30) AS slept"); });
  DatabaseSettings().StatementTimeout = 0;
  EXPECT_NE(error.find("statement timeout"), std::string::npos) << error;
  ExpectNamesServer(error, PgDemoDatabase());
}

// The server process of the connection ends in the middle of a read.
TEST(PostgresFaults, ConnectionLostWhileReading) {
  OXQR_REQUIRE_POSTGRES();
  const std::string db = PgDemoDatabase();
  TQuery q;
  Open(q, db, "SELECT n, pg_backend_pid() AS pid FROM generate_series(1, 100000) AS n");
  const std::int64_t pid = q.FieldByName("pid").AsInteger();
  test::PgExec(db, "SELECT pg_terminate_backend(" + std::to_string(pid) + ")");
  const std::string error = ErrorOf([&] {
    for (; !q.Eof(); q.Next()) {
    }
  });
  EXPECT_NE(error.find("connection"), std::string::npos) << error;
  ExpectNamesServer(error, db);
}

TEST(PostgresUri, MalformedUrisAreRejectedWithoutThePassword) {
  for (const std::string uri : {"postgresql://u:Secr%zzet@host/db", "postgresql://u:Secret@host/db?sslmode",
                                "postgres://u:Secret@host/db?nonsense=1"}) {
    const auto error = ServerUriError(uri);
    ASSERT_TRUE(error.has_value()) << uri;
    EXPECT_EQ(error->find("Secr"), std::string::npos) << *error;
  }
  EXPECT_FALSE(ServerUriError("postgresql://u@localhost:5433/db?connect_timeout=3").has_value());
  EXPECT_EQ(WithoutPassword("postgresql://u:Secret@h/db?password=Other", "postgresql://u:Secret@h/db?password=Other"),
            "postgresql://u:***@h/db?password=***");
}

}  // namespace
}  // namespace oxqr
