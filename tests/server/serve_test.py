#!/usr/bin/env python3
"""oxqr-serve end to end: each test starts the service on a free loopback port with a
reports folder made here, talks to it as clients do (http.client, raw sockets, curl) and
stops it; nothing may be left behind (processes, scratch files)."""
import http.client
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVE = os.environ["OXQR_SERVE"]
DEMODATA = os.environ["OXQR_DEMODATA"]
REPORTS = os.environ["OXQR_REPORTS"]  # the sample reports, with their pictures
SOURCE_DIR = os.environ["OXQR_SOURCE_DIR"]

INVOICE = """<report name="Invoice" title="Invoice" dataset="Lines">
  <parameter name="Customer" type="string" default="Nobody"/>
  <parameter name="Due" type="date" default="2026-04-01"/>
  <json name="Lines" file="lines.json" path="lines">
    <field name="Item" type="string"/>
    <field name="Qty" type="integer"/>
    <field name="Price" type="currency"/>
  </json>
  <band type="title" height="8">
    <label left="0" top="0" width="100" height="5" text="Invoice for {param:Customer} due {param:Due}"/>
  </band>
  <band type="detail" height="5">
    <text left="0" top="0" width="60" height="4.5" field="Lines.Item"/>
    <text left="70" top="0" width="20" height="4.5" field="Lines.Qty"/>
    <text left="100" top="0" width="30" height="4.5" field="Lines.Price"/>
  </band>
</report>
"""

# Companies of one state: the state travels as a bound parameter, never as SQL text.
STATE = """<report name="State" title="Customers of a state" dataset="C">
  <parameter name="State" type="string" default="HI"/>
  <query name="C">SELECT Company FROM customer WHERE State = :State ORDER BY Company</query>
  <band type="detail" height="5">
    <text left="0" top="0" width="120" height="4.5" field="C.Company"/>
  </band>
</report>
"""

# A runaway report: its query counts to N (about a microsecond a step) before the first record.
SPIN = """<report name="Spin" title="Spin" dataset="S">
  <parameter name="N" type="integer" default="1000000000"/>
  <query name="S">WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x &lt; :N)
    SELECT count(*) AS n FROM c</query>
  <band type="detail" height="5"><text left="0" top="0" width="40" height="4.5" field="S.n"/></band>
</report>
"""

LINES = {"lines": [{"Item": "Anvil", "Qty": 2, "Price": 19.5}]}


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Service:
    """oxqr-serve on a free loopback port with a reports folder of its own."""

    def __init__(self, *args, reports=None, db=DEMODATA):
        self.root = tempfile.mkdtemp(prefix="oxqr-serve-test-")
        self.tmp = os.path.join(self.root, "tmp")
        os.mkdir(self.tmp)
        self.reports = os.path.join(self.root, "reports")
        shutil.copytree(REPORTS, self.reports)
        for name, text in (reports or {"invoice": INVOICE, "state": STATE, "spin": SPIN}).items():
            with open(os.path.join(self.reports, name + ".oxr"), "w") as f:
                f.write(text)
        with open(os.path.join(self.reports, "lines.json"), "w") as f:
            json.dump(LINES, f)
        self.db = os.path.join(self.root, "demo.sqlite")
        shutil.copy(db, self.db)
        env = dict(os.environ, TMPDIR=self.tmp, QT_QPA_PLATFORM="offscreen")
        self.log = open(os.path.join(self.root, "log"), "w+")
        self.proc = subprocess.Popen(
            [SERVE, "--reports", self.reports, "--db", self.db, "--listen", "127.0.0.1:0", *args],
            stdout=subprocess.PIPE, stderr=self.log, env=env, text=True)
        line = self.proc.stdout.readline()
        if "listening on" not in line:
            self.proc.kill()
            raise RuntimeError("the service did not start: " + line + self.log_text())
        self.port = int(line.split("http://127.0.0.1:")[1].split()[0])
        self.wait_ready()

    def wait_ready(self, seconds=60):
        end = time.time() + seconds
        while time.time() < end:
            if self.get("/readyz")[0] == 200:
                return
            time.sleep(0.1)
        raise RuntimeError("the service is not ready: " + self.log_text())

    def request(self, method, path, body=None, headers=None, timeout=120):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            h = dict(headers or {})
            if isinstance(body, (dict, list)):
                body = json.dumps(body)
                h.setdefault("Content-Type", "application/json")
            c.request(method, path, body=body, headers=h)
            r = c.getresponse()
            return r.status, dict((k.lower(), v) for k, v in r.getheaders()), r.read()
        finally:
            c.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, body, **kw):
        return self.request("POST", path, body, **kw)

    def workers(self):
        out = subprocess.run(["pgrep", "-P", str(self.proc.pid)], capture_output=True, text=True).stdout
        return [int(p) for p in out.split()]

    def metric(self, name):
        text = self.get("/metrics")[2].decode()
        for line in text.splitlines():
            if line.startswith(name + " "):
                return float(line.split()[1])
        return None

    def log_text(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()

    def stop(self, test=None):
        """SIGTERM; the service must exit 0 and leave no process and no file behind."""
        workers = self.workers()
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            status = self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            status = self.proc.wait()
        self.proc.stdout.close()
        time.sleep(0.2)
        left = [p for p in workers if os.path.exists("/proc/%d" % p) and
                open("/proc/%d/stat" % p).read().split()[2] != "Z"]
        leftover_files = os.listdir(self.tmp)
        self.outcome = (status, left, leftover_files)
        log = self.log_text()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)
        if test is not None:
            test.assertEqual(status, 0, log[-3000:])
            test.assertEqual(left, [], "workers left running")
            test.assertEqual(leftover_files, [], "scratch files left behind")
        return log


class ServiceTest(unittest.TestCase):
    def start(self, *args, **kw):
        service = Service(*args, **kw)
        self.addCleanup(service.stop, self)
        return service

    def assertProblem(self, answer, status, text=None):
        got, headers, body = answer
        self.assertEqual(got, status, body[:500])
        self.assertEqual(headers.get("content-type"), "application/problem+json")
        problem = json.loads(body)
        self.assertEqual(problem["status"], status)
        self.assertIn("title", problem)
        if text is not None:
            self.assertIn(text, json.dumps(problem))
        return problem


def text_lines(data):
    """The lines of a text export without its page-end lines."""
    return [l for l in data.decode("latin-1").splitlines() if l.strip() and set(l.strip()) != {"-"}]


def pdf_text(data):
    """The text of a PDF as poppler's pdftotext reads it."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(data)
        f.flush()
        return subprocess.run(["pdftotext", "-layout", f.name, "-"], capture_output=True, text=True,
                              check=True).stdout


class ApiTest(ServiceTest):
    def test_render_by_post_and_link_with_data_parameters_and_settings(self):
        s = self.start("--workers", "2")
        body = {"format": "pdf", "parameters": {"Customer": "Acme & Co", "Due": "2026-05-31"},
                "data": {"Lines": [{"Item": "Rocket skates", "Qty": 3, "Price": 120},
                                   {"Item": "Glue", "Qty": 1, "Price": 2.25}]},
                "settings": {"PDF.CompressionMethod": "cmMaxCompress"}}
        status, headers, pdf = s.post("/api/reports/invoice/render", body)
        self.assertEqual(status, 200, pdf[:500])
        self.assertEqual(headers["content-type"], "application/pdf")
        self.assertEqual(headers["content-disposition"], 'inline; filename="invoice.pdf"')
        text = pdf_text(pdf)
        for expected in ("Acme & Co", "Rocket skates", "$120.00", "Glue", "$2.25"):
            self.assertIn(expected, text)
        self.assertNotIn("Anvil", text)  # the file's records are replaced by the request's

        # A link: the definition's own data file, parameters from the query.
        status, headers, txt = s.get("/api/reports/invoice.txt?Customer=Zed")
        self.assertEqual(status, 200, txt[:500])
        self.assertTrue(headers["content-type"].startswith("text/plain"))
        self.assertIn(b"Invoice for Zed", txt)
        self.assertIn(b"Anvil", txt)
        # One request's settings do not reach the next: CSV with the default separator.
        comma = s.get("/api/reports/invoice.csv")[2]
        semi = s.post("/api/reports/invoice/render", {"format": "csv", "settings": {"CSV.Separator": "csSemicolon"}})[2]
        again = s.get("/api/reports/invoice.csv")[2]
        self.assertNotEqual(comma, semi)
        self.assertEqual(comma, again)

    def test_request_faults_are_problems_with_their_position(self):
        s = self.start("--workers", "1")
        render = "/api/reports/invoice/render"
        cases = [
            ("unknown report", s.post("/api/reports/nope/render", {"format": "pdf"}), 404, "no report named nope"),
            ("unknown format", s.post(render, {"format": "exe"}), 400, '"pointer": "/format"'),
            ("malformed JSON", s.post(render, '{"format": "pdf",,}', headers={"Content-Type": "application/json"}),
             400, "request:1:18: malformed JSON"),
            ("deep nesting", s.post(render, "[" * 100000, headers={"Content-Type": "application/json"}),
             400, "nests deeper than 64"),
            ("not JSON", s.post(render, "format=pdf", headers={"Content-Type": "text/plain"}), 415, None),
            ("wrong value type", s.post(render, {"format": "pdf", "data": {"Lines": [{"Item": "A", "Qty": "two",
                                                                                      "Price": 1}]}}),
             400, '"pointer": "/data/Lines/0/Qty"'),
            ("missing field", s.post(render, {"format": "pdf", "data": {"Lines": [{"Item": "A", "Qty": 1}]}}),
             400, 'missing field \\"Price\\" (currency)'),
            ("unknown dataset", s.post(render, {"format": "pdf", "data": {"Orders": []}}), 400,
             '"pointer": "/data/Orders"'),
            ("bad parameter", s.post(render, {"format": "pdf", "parameters": {"Due": "tomorrow"}}), 400, "Due"),
            ("setting off the list", s.post(render, {"format": "pdf", "settings": {"HTML.ImageDir": "/etc"}}), 400,
             '"pointer": "/settings/HTML.ImageDir"'),
            ("unknown member", s.post(render, {"format": "pdf", "script": "x"}), 400, '"pointer": "/script"'),
        ]
        for name, answer, status, text in cases:
            with self.subTest(name):
                problem = self.assertProblem(answer, status, text)
                self.assertNotIn(s.reports, json.dumps(problem))
                self.assertNotIn("Traceback", json.dumps(problem))

    def test_names_are_catalogue_names_never_paths(self):
        s = self.start("--workers", "1")
        for path in ["/api/reports/../invoice.pdf", "/api/reports/%2e%2e/render", "/api/reports/%2e%2e%2finvoice.pdf",
                     "/api/reports/..%2F..%2Fetc%2Fpasswd.txt", "/api/reports/invoice%00.pdf",
                     "/api/reports/" + "a" * 300 + ".pdf", "/api/reports/lines.json", "/api/reports/.invoice.pdf"]:
            with self.subTest(path):
                status, headers, body = s.get(path)
                self.assertIn(status, (400, 404), body[:300])
                self.assertNotIn(s.reports.encode(), body)
        # The report that exists is found by its name only.
        self.assertEqual(s.get("/api/reports/invoice.pdf")[0], 200)

    def test_sql_in_a_parameter_is_a_value(self):
        s = self.start("--workers", "1")
        hawaii = s.get("/api/reports/state.txt?State=HI")[2]
        self.assertTrue(text_lines(hawaii), "the fixture's state has customers")
        for value in ["HI' OR '1'='1", "HI'; DROP TABLE customer; --"]:
            with self.subTest(value):
                status, _, text = s.post("/api/reports/state/render", {"format": "txt", "parameters": {"State": value}})
                self.assertEqual(status, 200, text[:300])
                self.assertEqual(text_lines(text), [], "the quote ended the SQL string")
        self.assertEqual(s.get("/api/reports/state.txt?State=HI")[2], hawaii)

    def test_catalogue_and_operator_endpoints(self):
        s = self.start("--workers", "2")
        status, _, body = s.get("/api/reports")
        self.assertEqual(status, 200)
        reports = {r["name"]: r for r in json.loads(body)["reports"]}
        self.assertEqual(reports["invoice"]["parameters"],
                         [{"name": "Customer", "type": "string", "default": "Nobody"},
                          {"name": "Due", "type": "date", "default": "2026-04-01"}])
        self.assertEqual(reports["invoice"]["datasets"], ["Lines"])
        self.assertIn("pdf", reports["invoice"]["formats"])
        self.assertIn("customers", reports)
        self.assertEqual(s.get("/healthz")[0], 200)
        self.assertEqual(json.loads(s.get("/readyz")[2]), {"status": "ready", "workers": 2})
        self.assertEqual(s.get("/api/reports/invoice.pdf")[0], 200)
        # A render is counted when its answer has been sent, so the client may ask first.
        deadline = time.monotonic() + 5
        while True:
            metrics = s.get("/metrics")[2].decode()
            if 'status="200"} 1' in metrics or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.assertIn('oxqr_renders_total{report="invoice",format="pdf",status="200"} 1', metrics)
        self.assertIn("oxqr_workers 2", metrics)
        self.assertIn('oxqr_render_duration_seconds_bucket{le="+Inf"} 1', metrics)
        # One JSON line per request, without parameter values.
        s.get("/api/reports/invoice.txt?Customer=Secret")
        # The log line is written after the answer is sent: a loaded machine may show it later.
        deadline = time.monotonic() + 10
        while True:
            lines = [json.loads(l) for l in s.log_text().splitlines() if l.startswith('{')]
            renders = [l for l in lines if 'status' in l and l.get("format") == "txt"]
            if renders or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.assertTrue(renders, s.log_text())
        render = renders[-1]
        self.assertEqual((render["report"], render["status"], render["method"]), ("invoice", 200, "GET"))
        self.assertGreater(render["bytes"], 0)
        self.assertNotIn("Secret", s.log_text())



def many_lines(n):
    return [{"Item": "Item %d" % i, "Qty": i, "Price": i * 1.5} for i in range(n)]


def render_in_thread(service, body, results, report="invoice"):
    def run():
        try:
            results.append(service.post("/api/reports/%s/render" % report, body, timeout=300))
        except Exception as e:  # a broken connection is an answer too
            results.append((None, {}, repr(e).encode()))
    t = threading.Thread(target=run)
    t.start()
    return t


def wait_for(condition, seconds=60):
    end = time.time() + seconds
    while time.time() < end:
        if condition():
            return True
        time.sleep(0.05)
    return False


# A render that keeps its worker busy until it is ended.
SLOW = {"format": "txt"}


class FaultTest(ServiceTest):
    def test_worker_killed_mid_render_costs_that_request_only(self):
        s = self.start("--workers", "1")
        results = []
        t = render_in_thread(s, SLOW, results, "spin")
        self.assertTrue(wait_for(lambda: s.metric("oxqr_workers_busy") == 1))
        worker = s.workers()[0]
        os.kill(worker, signal.SIGKILL)
        t.join()
        self.assertProblem(results[0], 503, "worker")
        self.assertEqual(results[0][1].get("retry-after"), "1")
        s.wait_ready()
        self.assertNotIn(worker, s.workers())
        self.assertEqual(s.get("/api/reports/invoice.pdf")[0], 200)
        self.assertEqual(s.metric("oxqr_worker_restarts_total"), 1)

    def test_time_limit_ends_the_render_and_its_worker(self):
        s = self.start("--workers", "1", "--timeout", "3")
        self.assertProblem(s.post("/api/reports/spin/render", SLOW), 504, "longer than 3 s")
        s.wait_ready()
        self.assertEqual(s.get("/api/reports/invoice.txt")[0], 200)

    def test_full_queue_answers_503_with_retry_after(self):
        s = self.start("--workers", "1", "--queue", "0")
        results = []
        t = render_in_thread(s, {"format": "txt", "parameters": {"N": 3000000}}, results, "spin")
        self.assertTrue(wait_for(lambda: s.metric("oxqr_workers_busy") == 1))
        answer = s.get("/api/reports/invoice.pdf")
        self.assertProblem(answer, 503, "busy")
        self.assertEqual(answer[1].get("retry-after"), "5")
        t.join()
        self.assertEqual(results[0][0], 200)

    def test_client_that_disconnects_cancels_its_render(self):
        s = self.start("--workers", "1")
        body = json.dumps(SLOW).encode()
        c = socket.create_connection(("127.0.0.1", s.port))
        c.sendall(b"POST /api/reports/spin/render HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                  b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
        self.assertTrue(wait_for(lambda: s.metric("oxqr_workers_busy") == 1))
        c.close()
        self.assertTrue(wait_for(lambda: s.metric("oxqr_worker_restarts_total") == 1, 10), "the render ran on")
        self.assertEqual(s.metric("oxqr_workers_busy"), 0)
        s.wait_ready()
        self.assertEqual(s.get("/api/reports/invoice.txt")[0], 200)

    def test_body_beyond_the_limit_is_413(self):
        s = self.start("--workers", "1")
        big = os.path.join(s.root, "big.json")
        with open(big, "w") as f:
            f.write('{"format": "pdf", "data": {"Lines": [' + ",".join(['{"Item": "x", "Qty": 1, "Price": 1}'] *
                                                                       600000) + "]}}")
        self.assertGreater(os.path.getsize(big), 20 << 20)
        out = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-H",
                              "Content-Type: application/json", "--data-binary", "@" + big,
                              "http://127.0.0.1:%d/api/reports/invoice/render" % s.port],
                             capture_output=True, text=True)
        self.assertEqual(out.stdout, "413")
        self.assertEqual(s.get("/healthz")[0], 200)

    def test_slow_header_clients_do_not_starve_the_others(self):
        s = self.start("--workers", "1", "--header-timeout", "3")
        slow = []
        for _ in range(500):
            c = socket.create_connection(("127.0.0.1", s.port))
            c.sendall(b"G")
            slow.append(c)
        stop = threading.Event()

        def drip():  # one header byte a second on every slow connection
            while not stop.wait(1):
                for c in slow:
                    try:
                        c.sendall(b"E")
                    except OSError:
                        pass
        dripper = threading.Thread(target=drip)
        dripper.start()
        try:
            start = time.time()
            self.assertEqual(s.get("/healthz", timeout=10)[0], 200)
            self.assertEqual(s.get("/api/reports/invoice.txt", timeout=30)[0], 200)
            self.assertLess(time.time() - start, 20)
            # The slow connections are closed once their header time is over.
            time.sleep(5)
            closed = 0
            for c in slow:
                c.settimeout(0.01)
                try:
                    if c.recv(100) == b"":
                        closed += 1
                except socket.timeout:
                    pass
                except OSError:
                    closed += 1
            self.assertEqual(closed, len(slow))
        finally:
            stop.set()
            dripper.join()
            for c in slow:
                c.close()

    def test_tokens_decide_who_renders_what(self):
        tokens = tempfile.NamedTemporaryFile("w", suffix=".tokens", delete=False)
        self.addCleanup(os.unlink, tokens.name)
        tokens.write("# tokens of the test\nall-reports-token-0001\ninvoice-only-token-0002 invoice\n")
        tokens.close()
        s = self.start("--workers", "1", "--tokens", tokens.name)
        bearer = lambda t: {"Authorization": "Bearer " + t}
        for name, headers in [("none", {}), ("wrong", bearer("all-reports-token-0002")),
                              ("not bearer", {"Authorization": "Basic all-reports-token-0001"})]:
            with self.subTest(name):
                answer = s.get("/api/reports/invoice.txt", headers=headers)
                self.assertProblem(answer, 401)
                self.assertEqual(answer[1].get("www-authenticate"), "Bearer")
                self.assertProblem(s.get("/api/reports", headers=headers), 401)
        self.assertEqual(s.get("/api/reports/state.txt", headers=bearer("all-reports-token-0001"))[0], 200)
        self.assertEqual(s.get("/api/reports/invoice.txt", headers=bearer("invoice-only-token-0002"))[0], 200)
        self.assertProblem(s.get("/api/reports/state.txt", headers=bearer("invoice-only-token-0002")), 403)
        listed = json.loads(s.get("/api/reports", headers=bearer("invoice-only-token-0002"))[2])
        self.assertEqual([r["name"] for r in listed["reports"]], ["invoice"])
        self.assertEqual(s.get("/healthz")[0], 200)  # probes need no token

    def test_without_tokens_only_loopback_unless_insecure(self):
        out = subprocess.run([SERVE, "--reports", REPORTS, "--listen", "0.0.0.0:%d" % free_port()],
                             capture_output=True, text=True, timeout=30)
        self.assertEqual(out.returncode, 2)
        self.assertIn("--tokens", out.stderr)

    def test_sigterm_finishes_the_renders_taken_and_exits_0(self):
        s = self.start("--workers", "2")  # the cleanup checks the exit status and what is left
        results = []
        body = {"format": "pdf", "parameters": {"N": 600000}}  # about half a second each
        threads = [render_in_thread(s, body, results, "spin") for _ in range(20)]

        def taken():  # every request is rendering, waiting or answered, and some are not answered yet
            metrics = s.get("/metrics")[2].decode().splitlines()
            value = lambda name: sum(float(l.split()[-1]) for l in metrics if l.startswith(name))
            answered = value('oxqr_renders_total{report="spin"')
            return value("oxqr_workers_busy ") + value("oxqr_queue_length ") + answered == 20 and answered < 16
        self.assertTrue(wait_for(taken, 120))
        s.proc.send_signal(signal.SIGTERM)
        for t in threads:
            t.join()
        self.assertEqual([r[0] for r in results], [200] * 20)
        self.assertTrue(all(r[2].startswith(b"%PDF") for r in results))
        self.assertIn("600000", pdf_text(results[0][2]))
        self.assertEqual(s.proc.wait(60), 0)

    def test_database_gone_then_back_without_a_restart(self):
        s = self.start("--workers", "1")
        os.rename(s.db, s.db + ".away")
        problem = self.assertProblem(s.get("/api/reports/state.txt"), 503)
        self.assertIn("demo.sqlite", problem["detail"])
        self.assertProblem(s.get("/readyz"), 503, "database")
        os.rename(s.db + ".away", s.db)
        self.assertEqual(s.get("/api/reports/state.txt")[0], 200)
        self.assertEqual(s.get("/readyz")[0], 200)



class OpenApiTest(ServiceTest):
    """Live answers of every kind checked against server/openapi.yaml."""

    def test_live_answers_match_the_description(self):
        import jsonschema
        import yaml
        with open(os.path.join(SOURCE_DIR, "server", "openapi.yaml")) as f:
            doc = yaml.safe_load(f)
        s = self.start("--workers", "1")
        self.assertEqual(yaml.safe_load(s.get("/openapi.yaml")[2]), doc)  # the service serves the same file

        def check(path, method, answer):
            status, headers, body = answer
            operation = doc["paths"][path][method]
            self.assertIn(str(status), operation["responses"], (path, method, status))
            response = operation["responses"][str(status)]
            if "$ref" in response:
                response = doc["components"]["responses"][response["$ref"].split("/")[-1]]
            media = headers["content-type"].split(";")[0]
            self.assertIn(media, response["content"], (path, status, media))
            schema = response["content"][media]["schema"]
            if media.endswith("json"):
                jsonschema.validate(json.loads(body), dict(schema, components=doc["components"]))
            if status == 503:
                self.assertIn("Retry-After", response.get("headers", {}))

        render = "/api/reports/{name}/render"
        link = "/api/reports/{name}.{ext}"
        check("/api/reports", "get", s.get("/api/reports"))
        check("/healthz", "get", s.get("/healthz"))
        check("/readyz", "get", s.get("/readyz"))
        check("/metrics", "get", s.get("/metrics"))
        for fmt in ("pdf", "htm", "rtf", "xls", "xlsx", "csv", "txt"):
            check(render, "post", s.post("/api/reports/invoice/render", {"format": fmt}))
            check(link, "get", s.get("/api/reports/invoice." + fmt))
        check(render, "post", s.post("/api/reports/invoice/render", {"format": "pdf", "data": {"Lines": [{}]}}))
        check(render, "post", s.post("/api/reports/invoice/render", "{", headers={"Content-Type": "application/json"}))
        check(render, "post", s.post("/api/reports/nope/render", {"format": "pdf"}))
        check(render, "post", s.post("/api/reports/invoice/render", "x", headers={"Content-Type": "text/plain"}))
        check(link, "get", s.get("/api/reports/invoice.exe"))
        check(link, "get", s.get("/api/reports/nope.pdf"))
        # The request bodies the tests send are valid requests.
        jsonschema.validate({"format": "pdf", "parameters": {"Customer": "A"}, "data": {"Lines": many_lines(2)},
                             "settings": {"CSV.Separator": "csTab"}},
                            dict(doc["components"]["schemas"]["RenderRequest"], components=doc["components"]))



class BrowserTest(ServiceTest):
    """The page at / in headless Chromium: the list, a form made from the parameters' types, the
    preview of a render and the download link."""

    def dom(self, s, fragment):
        profile = tempfile.mkdtemp(prefix="oxqr-chromium-")
        try:
            out = subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--user-data-dir=" + profile,
                                  "--virtual-time-budget=15000", "--dump-dom",
                                  "http://127.0.0.1:%d/#%s" % (s.port, fragment)],
                                 capture_output=True, text=True, timeout=120)
            return out.stdout
        finally:
            shutil.rmtree(profile, ignore_errors=True)

    def test_page_lists_fills_previews_and_downloads(self):
        if shutil.which("chromium") is None:
            self.skipTest("chromium is not installed")
        import html.parser
        s = self.start("--workers", "1")
        dom = self.dom(s, "report=invoice&format=pdf&Customer=Browser%20Buyer&Due=2026-06-30&preview")

        class Elements(html.parser.HTMLParser):
            def __init__(self):
                super().__init__()
                self.found = []

            def handle_starttag(self, tag, attrs):
                self.found.append((tag, dict(attrs)))
        parsed = Elements()
        parsed.feed(dom)
        by_id = {a.get("id"): (t, a) for t, a in parsed.found if a.get("id")}
        reports = [a["data-report"] for t, a in parsed.found if t == "button" and "data-report" in a]
        self.assertIn("invoice", reports)
        self.assertIn("customers", reports)
        self.assertEqual(by_id["param-Due"][1]["type"], "date")
        self.assertEqual(by_id["param-Customer"][1]["type"], "text")
        view = by_id["view"][1]
        self.assertEqual(view.get("data-loaded"), "application/pdf", dom[-2000:])
        self.assertGreater(int(view["data-bytes"]), 1000)
        download = by_id["download"][1]
        self.assertEqual(download["download"], "invoice.pdf")
        status, headers, pdf = s.get("/" + download["href"].replace("&amp;", "&"))
        self.assertEqual(status, 200)
        self.assertIn("Invoice for Browser Buyer due", pdf_text(pdf))


if __name__ == "__main__":
    unittest.main()
