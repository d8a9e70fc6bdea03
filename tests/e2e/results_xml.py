"""Test results as GoogleTest writes them in XML, for scripts/test to sum up:
a <testsuites> element with the counts, one <testsuite> per test class, one
<testcase> per test (a test whose subtests failed counts once, as failed).
"""

import time
import unittest
from xml.sax.saxutils import escape, quoteattr


class XmlResult(unittest.TextTestResult):
    """Keeps each test's outcome and time for the report."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.cases = []

    def startTest(self, test):
        self.started = time.monotonic()
        super().startTest(test)

    def _note(self, test, kind, text):
        self.cases.append((test, kind, text, time.monotonic() - self.started))

    def addSuccess(self, test):
        super().addSuccess(test)
        self._note(test, None, '')

    def addFailure(self, test, err):
        super().addFailure(test, err)
        self._note(test, 'failure', self._exc_info_to_string(err, test))

    def addError(self, test, err):
        super().addError(test, err)
        self._note(test, 'error', self._exc_info_to_string(err, test))

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is not None:
            kind = 'failure' if issubclass(err[0], test.failureException) else 'error'
            self._note(test, kind, self._exc_info_to_string(err, test))


def write_results(path, result):
    # A test whose subtests failed counts once, as failed.
    outcome = {}
    for test, kind, text, seconds in result.cases:
        key = (type(test).__name__, test._testMethodName)
        previous = outcome.get(key)
        if previous and previous[0]:
            outcome[key] = (previous[0], previous[1] + '\n' + text, previous[2] + seconds)
        else:
            outcome[key] = (kind, text, seconds + (previous[2] if previous else 0))
    failures = sum(1 for kind, _, _ in outcome.values() if kind == 'failure')
    errors = sum(1 for kind, _, _ in outcome.values() if kind == 'error')
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<testsuites tests="%d" failures="%d" disabled="0" errors="%d" name="cli_tests">'
             % (len(outcome), failures, errors)]
    suites = sorted({suite for suite, _ in outcome})
    for suite in suites:
        cases = [(name, value) for (s, name), value in outcome.items() if s == suite]
        lines.append('  <testsuite name=%s tests="%d">' % (quoteattr(suite), len(cases)))
        for name, (kind, text, seconds) in cases:
            lines.append('    <testcase name=%s classname=%s time="%.3f">'
                         % (quoteattr(name), quoteattr(suite), seconds))
            if kind:
                lines.append('      <%s message=%s>%s</%s>' % (kind, quoteattr(text.splitlines()[-1] if text else ''),
                                                              escape(text), kind))
            lines.append('    </testcase>')
        lines.append('  </testsuite>')
    lines.append('</testsuites>')
    with open(path, 'w', encoding='utf-8') as report:
        report.write('\n'.join(lines) + '\n')
