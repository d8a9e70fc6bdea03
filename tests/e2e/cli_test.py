#!/usr/bin/env python3
"""The command line end to end: the real program under Wine on a seeded
registry, its CSV and JSON read back with Python's own csv and json modules
and compared field by field with the values written to the registry.

Each run goes through exit_code_probe.exe, which starts the program with the
probe's standard handles (pipes to this script) and notes its whole exit code:
Wine hands a Unix parent only the low 8 bits of it.

    cli_test.py --wine WINE64 --exe VARNOLET --probe PROBE --witness WITNESS
                --folder WORK_FOLDER --results RESULTS_XML

Writes its results as GoogleTest's XML does (scripts/test sums them up) and
exits non-zero when a test failed.
"""

import argparse
import csv
import datetime
import getpass
import io
import json
import os
import pty
import re
import select
import shutil
import socket
import subprocess
import sys
import time
import unittest

from registry_seed import FIELDS, FORMULA_STARTS, UNINSTALL, Dword, Entry, Expand, reg_value
from results_xml import XmlResult, write_results


ARGS = None


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


LONG_NAME = ('Long name ' + 'abcdefghij' * 29)[:300]
FLAGGED = '{6F1C0C57-2C47-4E0B-9A37-1D4C8B9E0F21}'

ENTRIES = [
    Entry('HKLM64', 'Comma', DisplayName='Comma, Inc. Suite', DisplayVersion='4.2.1', Publisher='Comma, Inc.',
          EstimatedSize=Dword(20480), InstallDate='20240131', InstallLocation='C:\\Program Files\\Comma',
          UninstallString='"C:\\Program Files\\Comma\\uninstall.exe" /x',
          QuietUninstallString='"C:\\Program Files\\Comma\\uninstall.exe" /x /S',
          ModifyPath='"C:\\Program Files\\Comma\\setup.exe" /modify', NoModify=Dword(0)),
    Entry('HKLM64', 'Quote "Tool", Ltd', DisplayName='The "Quoted" Tool', Publisher='"Quotes" & Co',
          UninstallString='q.exe /u "x"'),
    Entry('HKCU', 'Lines', DisplayName='Two\r\nLines', Publisher='Line\nFeed', InstallLocation='C:\\a\rb',
          UninstallString='l.exe'),
    Entry('HKLM64', '\u00c9diteur', DisplayName='\u00c9diteur de texte \u00e9', Publisher='Soci\u00e9t\u00e9 G\u00e9n\u00e9rale',
          EstimatedSize=Dword(0), UninstallString='e.exe'),
    Entry('HKLM32', '\u65e5\u672c\u8a9e\u30a8\u30c7\u30a3\u30bf', DisplayName='\u65e5\u672c\u8a9e\u30a8\u30c7\u30a3\u30bf 2024',
          Publisher='\u682a\u5f0f\u4f1a\u793e\u30c6\u30b9\u30c8', DisplayVersion='\u4e8c', UninstallString='j.exe'),
    Entry('HKLM64', 'Long', DisplayName=LONG_NAME, Publisher=LONG_NAME[::-1], DisplayVersion=Dword(7),
          UninstallString='long.exe'),
    # The same key name in all three places: three entries.
    Entry('HKLM64', 'Same Name', DisplayName='Same Name', Publisher='Machine (64-bit view)', DisplayVersion='64',
          UninstallString='s64.exe'),
    Entry('HKLM32', 'Same Name', DisplayName='Same Name', Publisher='Machine (32-bit view)', DisplayVersion='32',
          UninstallString='s32.exe'),
    Entry('HKCU', 'Same Name', DisplayName='Same Name', Publisher='Current user', DisplayVersion='cu',
          UninstallString='scu.exe'),
    Entry('HKLM64', FLAGGED, DisplayName='Flagged Package', WindowsInstaller=Dword(1), SystemComponent=Dword(1),
          NoModify=Dword(1), NoRemove=Dword(1), EstimatedSize='1536', UninstallString='MsiExec.exe /X' + FLAGGED,
          ModifyPath='MsiExec.exe /I' + FLAGGED),
    Entry('HKLM64', 'KB5001234', DisplayName='Security Update for Windows (KB5001234)', InstallDate='20230315',
          UninstallString='wusa.exe /uninstall /kb:5001234'),
    Entry('HKLM64', 'Expanding', DisplayName='Expanding Paths',
          UninstallString=Expand('"%ProgramFiles%\\Expanding\\un.exe"')),
    # Listed under its key name, with its quiet command only.
    Entry('HKCU', 'Nameless', QuietUninstallString='quiet.exe /S'),
    # Texts that a spreadsheet would run as formulas, as any process of the
    # user can write them.
    Entry('HKCU', 'Formula', DisplayName='=HYPERLINK("http://127.0.0.1/x","click")',
          Publisher="=cmd|' /C calc'!A0", DisplayVersion='-1', InstallDate='+20240131', InstallLocation='@SUM(1)',
          UninstallString='\tformula.exe', QuietUninstallString='\r=1', EstimatedSize=Dword(12)),
    # Not listed: no uninstall command.
    Entry('HKLM64', 'Component Only', DisplayName='Component Only'),
]
LISTED = [entry for entry in ENTRIES if entry.listed()]


def entry_of(id):
    return next(entry for entry in ENTRIES if entry.id == id)


def wine_env():
    # Arguments reach the program as UTF-8 only in a UTF-8 locale.
    return dict(os.environ, LC_ALL='C.UTF-8')


def import_reg(lines):
    path = os.path.join(ARGS.folder, 'seed.reg')
    with open(path, 'wb') as reg:
        reg.write(('Windows Registry Editor Version 5.00\r\n\r\n' + '\r\n'.join(lines) + '\r\n').encode('utf-16'))
    # Wine's reg.exe now and then fails an import on a busy machine (seen
    # once, under the emulator's load): it is run again before giving up.
    # Its output goes nowhere: a pipe would be held open by the Wine server
    # it may start, and the run would wait for the server to end.
    for attempt in range(3):
        done = subprocess.run([ARGS.wine, 'reg', 'import', windows_path(path)], env=wine_env(),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        if done.returncode == 0:
            return
        time.sleep(1)
    raise AssertionError('reg import of %s failed with exit code %d' % (path, done.returncode))


def reg_export(path):
    """The key as Wine's own reg.exe exports it (every value, every subkey),
    or None when there is no such key."""
    out = os.path.join(ARGS.folder, 'export.reg')
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([ARGS.wine, 'reg', 'export', path, windows_path(out), '/y'], env=wine_env(),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if done.returncode != 0:
        return None
    with open(out, 'rb') as exported:
        return exported.read()


def seed(entries, keep_places=True):
    """Every place's Uninstall key emptied (and made again unless told not
    to), then the entries written."""
    lines = []
    for path in UNINSTALL.values():
        lines += ['[-%s]' % path, '']
        if keep_places:
            lines += ['[%s]' % path, '']
    for entry in entries:
        lines.append('[%s\\%s]' % (UNINSTALL[entry.place], entry.key))
        lines += ['"%s"=%s' % (name, reg_value(value)) for name, value in entry.values.items()]
        lines.append('')
    import_reg(lines)


class Run:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err

    def __repr__(self):
        return 'exit code %s\nstdout: %r\nstderr: %s' % (self.code, self.out[:2000], self.err)


def run(*arguments, program=None, timeout=300):
    """The program with these arguments, its whole exit code, its standard
    output as bytes and its standard error as text."""
    program = program or ARGS.exe
    result = os.path.join(ARGS.folder, 'exit-code.txt')
    if os.path.exists(result):
        os.remove(result)
    command_line = subprocess.list2cmdline([windows_path(program)] + list(arguments))
    done = subprocess.run([ARGS.wine, ARGS.probe, windows_path(result), command_line], capture_output=True,
                          env=wine_env(), timeout=timeout)
    with open(result) as noted:
        code = int(noted.read())
    return Run(code, done.stdout, done.stderr.decode('utf-8', 'replace'))


def run_in_console(*arguments, timeout=300):
    """The program run as from a console window: the probe's standard
    handles are a pseudo-terminal, so Wine gives it a console, which the
    program can attach to. Its whole exit code and what the console showed."""
    result = os.path.join(ARGS.folder, 'exit-code.txt')
    if os.path.exists(result):
        os.remove(result)
    command_line = subprocess.list2cmdline([windows_path(ARGS.exe)] + list(arguments))
    master, slave = pty.openpty()
    process = subprocess.Popen([ARGS.wine, ARGS.probe, windows_path(result), command_line], stdin=slave,
                               stdout=slave, stderr=slave, env=wine_env())
    os.close(slave)
    shown = b''
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the last writer has closed its side
                break
            if not chunk:
                break
            shown += chunk
        elif process.poll() is not None:
            break
    process.wait(timeout=max(1, deadline - time.monotonic()))
    os.close(master)
    with open(result) as noted:
        return int(noted.read()), shown


def listed_json(*arguments):
    done = run('/list', '/format:json', *arguments)
    assert done.code == 0, done
    return json.loads(done.out.decode('utf-8'))


class ProgramTest(unittest.TestCase):
    maxDiff = None

    def assertRun(self, done, code, out=None):
        self.assertEqual(done.code, code, done)
        if out is not None:
            self.assertEqual(done.out, out, done)


class ListTest(ProgramTest):
    @classmethod
    def setUpClass(cls):
        seed(ENTRIES)

    def test_json_holds_every_field_of_every_listed_entry(self):
        before = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
        done = run('/list', '/format:json')
        after = datetime.datetime.now(datetime.timezone.utc)
        self.assertRun(done, 0)
        self.assertEqual(done.err, '')
        self.assertFalse(done.out.startswith(b'\xef\xbb\xbf'), 'JSON without a byte-order mark')
        document = json.loads(done.out.decode('utf-8'))
        self.assertEqual(list(document), ['tool', 'version', 'machine', 'user', 'createdUtc', 'entries'])
        self.assertEqual(document['tool'], 'Varnolet')
        self.assertRegex(document['version'], r'^\d+\.\d+\.\d+$')
        self.assertEqual(document['machine'].upper(), socket.gethostname().split('.')[0].upper()[:15])
        self.assertEqual(document['user'], getpass.getuser())
        self.assertRegex(document['createdUtc'], r'^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$')
        created = datetime.datetime.strptime(document['createdUtc'], '%Y-%m-%dT%H:%M:%SZ').replace(
            tzinfo=datetime.timezone.utc)
        self.assertTrue(before - datetime.timedelta(seconds=1) <= created <= after, document['createdUtc'])

        entries = document['entries']
        for record in entries:
            self.assertEqual(list(record), FIELDS)
        self.assertEqual(sorted(record['id'] for record in entries), sorted(entry.id for entry in LISTED))
        for record in entries:
            self.assertEqual(record, entry_of(record['id']).expected(record['broken']))  # BrokenTest's
        self.assertEqual(len([r for r in entries if r['id'].endswith('\\Same Name')]), 3)

    def test_csv_holds_every_field_of_every_listed_entry(self):
        done = run('/list', '/format:csv')
        self.assertRun(done, 0)
        self.assertTrue(done.out.startswith(b'\xef\xbb\xbf'), 'CSV with a byte-order mark')
        self.assertTrue(done.out.startswith(b'\xef\xbb\xbf' + ','.join(FIELDS).encode() + b'\r\n'))
        self.assertTrue(done.out.endswith(b'\r\n'))
        rows = list(csv.reader(io.StringIO(done.out.decode('utf-8-sig'), newline='')))
        self.assertEqual(rows[0], FIELDS)
        records = [dict(zip(FIELDS, row)) for row in rows[1:]]
        for row in rows[1:]:
            self.assertEqual(len(row), len(FIELDS), row)
        self.assertEqual(sorted(record['id'] for record in records), sorted(entry.id for entry in LISTED))
        for record in records:
            self.assertEqual(record, entry_of(record['id']).expected_csv(record['broken'] == 'true'))  # BrokenTest's
        # Records end with CR LF; a line break inside a field stays inside its quotes.
        body = done.out[3:].decode('utf-8')
        self.assertIn('"Two\r\nLines"', body)
        self.assertIn('"Line\nFeed"', body)
        self.assertIn('"The ""Quoted"" Tool"', body)
        self.assertIn('"Comma, Inc. Suite"', body)
        # No text cell begins as a formula; the size stays a number.
        formula = next(record for record in records if record['id'] == 'HKCU\\Formula')
        self.assertEqual(formula['name'], '\'=HYPERLINK("http://127.0.0.1/x","click")')
        self.assertEqual(formula['publisher'], "'=cmd|' /C calc'!A0")
        self.assertEqual(formula['version'], "'-1")
        self.assertEqual(formula['sizeKB'], '12')
        for record in records:
            for field, value in record.items():
                self.assertNotIn(value[:1], FORMULA_STARTS, (record['id'], field))
        self.assertIn(b'\r\nHKCU\\Formula,"\'=HYPERLINK(""http://127.0.0.1/x"",""click"")",', done.out)

    def test_csv_with_another_separator_reads_the_same(self):
        comma = run('/list', '/format:csv')
        expected = list(csv.reader(io.StringIO(comma.out.decode('utf-8-sig'), newline='')))
        for switch, separator in [('/sep:;', ';'), ('--sep=tab', '\t')]:
            done = run('/list', '/format:csv', switch)
            self.assertRun(done, 0)
            rows = list(csv.reader(io.StringIO(done.out.decode('utf-8-sig'), newline=''), delimiter=separator))
            self.assertEqual(rows, expected, switch)
        semicolon = run('/list', '/format:csv', '/sep:;').out.decode('utf-8-sig')
        self.assertIn('\r\nHKLM64\\Comma;Comma, Inc. Suite;', semicolon)  # a comma needs no quotes then

    def test_text_is_the_list_of_names_in_the_order_of_every_format(self):
        done = run('/list')
        self.assertRun(done, 0)
        self.assertTrue(done.out.endswith(b'\r\n'))
        names = done.out.decode('utf-8').split('\r\n')[:-1]
        order = [record['id'] for record in listed_json()['entries']]
        # One name a line, a line break in a name a blank, as the window exports them.
        self.assertEqual(names, [entry_of(id).name().replace('\r\n', ' ').replace('\n', ' ') for id in order])
        csv_rows = list(csv.reader(io.StringIO(run('/list', '/format:csv').out.decode('utf-8-sig'), newline='')))
        self.assertEqual([row[0] for row in csv_rows[1:]], order)
        # The list's order: the sorted names, whatever their place.
        self.assertLess(names.index('Comma, Inc. Suite'), names.index('Same Name'))
        self.assertLess(names.index('Flagged Package'), names.index('Nameless'))

    def test_the_switches_in_every_writing_give_the_same_list(self):
        expected = run('/list', '/format:csv').out
        for arguments in [('--list', '--format=csv'), ('/LIST', '/Format=CSV'), ('/format:csv', '/list')]:
            self.assertRun(run(*arguments), 0, expected)

    def test_out_writes_a_file_instead(self):
        for format in ['csv', 'json', 'text']:
            path = os.path.join(ARGS.folder, 'list.' + format)
            if os.path.exists(path):
                os.remove(path)
            done = run('/list', '/format:' + format, '/out:' + windows_path(path))
            self.assertRun(done, 0, b'')
            self.assertIn('written to', done.err)
            with open(path, 'rb') as written:
                data = written.read()
            shown = run('/list', '/format:' + format).out
            if format == 'json':
                # The same but for the time it was made.
                stamp = re.compile(rb'"createdUtc": "[^"]*"')
                self.assertEqual(stamp.sub(b'', data), stamp.sub(b'', shown))
            elif format == 'csv':
                self.assertEqual(data, shown)
            else:
                # The window's export: the system's ANSI code page, a
                # character it lacks as "?".
                lines = [entry_of(id).name().replace('\r\n', ' ').replace('\n', ' ')
                         for id in (record['id'] for record in listed_json()['entries'])]
                self.assertEqual(data, ''.join(line + '\r\n' for line in lines).encode('cp1252', 'replace'))

    def test_out_to_a_device_writes_to_the_device(self):
        # NUL takes the list and discards it, in any case and, as this
        # system reads the name, with an extension or in a folder.
        for device in ['NUL', 'nul', 'Nul.csv', 'C:\\windows\\nul.txt']:
            for format in ['text', 'csv', 'json']:
                with self.subTest(device=device, format=format):
                    done = run('/list', '/format:' + format, '/out:' + device)
                    self.assertRun(done, 0, b'')
                    self.assertIn('entries written to ' + device + '.', done.err)
        self.assertFalse([name for name in os.listdir('.') if name.lower().startswith('nul')])
        # A device that does not open says so, and no "file not found".
        done = run('/list', '/out:PRN')
        self.assertRun(done, 1603, b'')
        self.assertEqual(done.err, '"PRN" is a device, not a file, and it could not be opened for writing.\r\n')
        # CON is the console: with none to write to, that is what is said.
        for device in ['CON', 'con.txt', 'CONOUT$']:
            done = run('/list', '/out:' + device)
            self.assertRun(done, 1603, b'')
            self.assertEqual(done.err, device + ' is the console, and there is no console to write to: nothing was '
                                                'written.\r\n')
        # From a console, the list goes there.
        code, shown = run_in_console('/list', '/format:csv', '/out:CON')
        self.assertEqual(code, 0, shown)
        self.assertIn(b'HKLM64\\Comma,"Comma, Inc. Suite",4.2.1,', shown)
        self.assertNotIn(b'not a file', shown)

    def test_filter_hotfixes_and_places_as_in_the_window(self):
        def ids(*arguments):
            return sorted(record['id'] for record in listed_json(*arguments)['entries'])

        everything = sorted(entry.id for entry in LISTED)
        self.assertEqual(ids(), everything)
        self.assertEqual(ids('/hotfixes:show'), everything)
        self.assertEqual(ids('/hotfixes:hide'), [id for id in everything if id != 'HKLM64\\KB5001234'])
        self.assertEqual(ids('/filter:SAME name'), ['HKCU\\Same Name', 'HKLM32\\Same Name', 'HKLM64\\Same Name'])
        self.assertEqual(ids('/filter:\u00e9diteur'), [])  # ASCII case only, as the window's filter
        self.assertEqual(ids('/filter:\u00c9diteur'), ['HKLM64\\\u00c9diteur'])
        self.assertEqual(ids('/filter:kb'), ['HKLM64\\KB5001234'])
        self.assertEqual(ids('/filter:kb', '/hotfixes:hide'), [])
        self.assertEqual(ids('/place:HKCU'), sorted(e.id for e in LISTED if e.place == 'HKCU'))
        self.assertEqual(ids('/place:hklm32', '/place:HKCU'), sorted(e.id for e in LISTED if e.place != 'HKLM64'))
        self.assertEqual(ids('/place:HKLM64', '/filter:same'), ['HKLM64\\Same Name'])

    def test_help(self):
        for switch in ['/?', '-?', '--help']:
            done = run(switch)
            self.assertRun(done, 0)
            self.assertIn(b'/list [/format:text|csv|json]', done.out)
            self.assertIn(b'1605 no such entry', done.out)

    def test_exit_codes(self):
        cases = [
            # Bad arguments: nothing on standard output, the reason on standard error.
            (['/bogus'], 1, 'Unknown switch'),
            (['/list', '/format:xml'], 1, 'text, csv or json'),
            (['/list', '/sep:;'], 1, '/sep goes with /format:csv'),
            (['/uninstall'], 1, 'needs an entry'),
            (['/uninstall', 'Comma'], 1, 'Not an entry'),
            (['/uninstall', 'HKLM64\\Comma', '/remove', 'HKLM64\\Comma'], 1, 'One command at a time'),
            (['/remove', 'HKLM64\\Comma', '/timeout:5'], 1, 'does not go with /remove'),
            # No such entry, also when the key exists in another place.
            (['/uninstall', 'HKLM64\\Missing'], 1605, 'no such entry'),
            (['/modify', 'HKCU\\Comma'], 1605, 'no such entry'),
            (['/remove', 'HKLM32\\Lines'], 1605, 'no such entry'),
            # The window's rules.
            (['/modify', 'HKLM64\\' + FLAGGED], 1603, 'NoModify'),
            (['/uninstall', 'HKLM64\\' + FLAGGED], 1223, 'NoRemove'),
            (['/uninstall', 'HKCU\\Nameless'], 1603, '/quiet runs its quiet uninstall command'),
            (['/modify', 'HKLM64\\Long'], 1603, 'has no ModifyPath'),
            # A batch ends with its worst.
            (['/uninstall', 'HKLM64\\Missing', 'HKLM64\\Comma', '/dry-run'], 1605, 'no such entry'),
            (['/modify', 'HKLM64\\Missing', 'HKLM64\\' + FLAGGED, 'HKLM64\\Comma', '/dry-run'], 1603, 'NoModify'),
            (['/uninstall', 'HKLM64\\' + FLAGGED, 'HKCU\\Nameless', '/dry-run'], 1603, 'NoRemove'),
            (['/restore', windows_path(os.path.join(ARGS.folder, 'no such file.reg'))], 1603, 'Nothing was restored'),
        ]
        for arguments, code, said in cases:
            with self.subTest(arguments=arguments):
                done = run(*arguments)
                self.assertEqual(done.code, code, done)
                self.assertIn(said, done.err)
                if code == 1:
                    self.assertEqual(done.out, b'')
                    self.assertIn('/? shows the switches', done.err)

    def test_every_listed_identity_reads_back_and_a_dry_run_changes_nothing(self):
        before = listed_json()['entries']
        ids = [record['id'] for record in before if record['id'] != 'HKCU\\Nameless']
        done = run('/uninstall', *ids, '/force', '/dry-run')
        self.assertRun(done, 0)
        lines = done.out.decode('utf-8').split('\r\n')[:-1]
        self.assertEqual(len(lines), len(ids), done)
        for id, line in zip(ids, lines):
            entry = entry_of(id)
            self.assertTrue(line.startswith(id + ' ('), line)
            command = entry.text('UninstallString')
            commands = [command]
            if isinstance(entry.values['UninstallString'], Expand):
                # Expanded, as the 64-bit or the 32-bit program sees it.
                commands = [command.replace('%ProgramFiles%', folder)
                            for folder in ['C:\\Program Files', 'C:\\Program Files (x86)']]
            self.assertTrue(any(': would run ' + command + ' and wait until its key is gone' in line
                                for command in commands), line)
        quiet = run('/uninstall', 'HKCU\\Nameless', '/quiet', '/timeout:9', '/dry-run')
        self.assertRun(quiet, 0, b'HKCU\\Nameless: would run quiet.exe /S and wait until its key is gone '
                                 b'(at most 9 s)\r\n')
        modify = run('/modify', 'HKLM64\\Comma', '/dry-run')
        self.assertRun(modify, 0)
        self.assertIn(b'would run "C:\\Program Files\\Comma\\setup.exe" /modify', modify.out)
        # The registry compares key names without regard to case.
        remove = run('/remove', 'HKLM32\\\u65e5\u672c\u8a9e\u30a8\u30c7\u30a3\u30bf', 'hkcu\\same name', '/dry-run')
        self.assertRun(remove, 0)
        self.assertEqual(remove.out.decode('utf-8').count('would back up its key and remove it'), 2)
        self.assertEqual(listed_json()['entries'], before)
        self.assertFalse(os.path.exists(os.path.join(ARGS.folder, 'backups')))


class BrokenTest(ProgramTest):
    """/broken lists the entries whose uninstaller or install folder is gone,
    never looking at a network path; each list's broken field says so."""

    def test_broken_lists_exactly_the_entries_whose_files_are_gone(self):
        cmd = 'C:\\windows\\system32\\cmd.exe'
        seed([Entry('HKLM64', 'Present', DisplayName='Present', UninstallString='"%s" /c exit 0' % cmd),
              Entry('HKLM64', 'Gone', DisplayName='Gone', UninstallString='"C:\\Program Files\\Gone Away\\un.exe" /x'),
              Entry('HKCU', 'No folder', DisplayName='No folder', UninstallString=cmd + ' /c exit 0',
                    InstallLocation='C:\\No such folder'),
              Entry('HKLM32', 'Network', DisplayName='Network', UninstallString='"\\\\server\\share\\un.exe"')])
        flags = {record['id']: record['broken'] for record in listed_json()['entries']}
        self.assertEqual(flags, {'HKLM64\\Present': False, 'HKLM64\\Gone': True, 'HKCU\\No folder': True,
                                 'HKLM32\\Network': False})
        self.assertEqual([r['id'] for r in listed_json('/broken')['entries']], ['HKLM64\\Gone', 'HKCU\\No folder'])
        self.assertEqual([r['id'] for r in listed_json('/broken', '/place:HKCU')['entries']], ['HKCU\\No folder'])
        self.assertEqual([r['id'] for r in listed_json('/broken', '/filter:present')['entries']], [])
        done = run('/list', '/broken', '/format:csv')
        self.assertRun(done, 0)
        rows = list(csv.reader(io.StringIO(done.out.decode('utf-8-sig'), newline='')))
        self.assertEqual(rows[0][-1], 'broken')
        self.assertEqual([row[-1] for row in rows[1:]], ['true', 'true'])
        self.assertRun(run('/remove', 'HKLM64\\Gone', '/broken'), 1)


class ActionTest(ProgramTest):
    """Commands that change the registry: each starts from the seeded entries."""

    def setUp(self):
        witness = windows_path(ARGS.witness)
        self.entries = ENTRIES + [
            Entry('HKLM64', 'Self Removing', DisplayName='Self Removing Tool',
                  UninstallString='"%s" /remove "Self Removing"' % witness),
            Entry('HKLM64', 'Quiet Self', DisplayName='Quiet Self', UninstallString='"%s"' % witness,
                  QuietUninstallString='"%s" /remove "Quiet Self"' % witness),
            Entry('HKLM64', 'Modified Away', DisplayName='Modified Away', UninstallString='"%s"' % witness,
                  ModifyPath='"%s" /remove "Modified Away"' % witness),
            Entry('HKLM64', 'Stays', DisplayName='Stays Installed', UninstallString='"%s" /busy 100' % witness),
            Entry('HKLM64', 'Missing Program', DisplayName='Missing Program',
                  UninstallString='"C:\\nowhere\\uninstall.exe" /x'),
        ]
        seed(self.entries)
        shutil.rmtree(os.path.join(ARGS.folder, 'backups'), ignore_errors=True)

    def ids(self):
        return [record['id'] for record in listed_json()['entries']]

    def test_uninstall_ends_when_the_uninstaller_has_removed_the_key(self):
        for arguments in [('/uninstall', 'HKLM64\\Self Removing'), ('/uninstall', 'HKLM64\\Quiet Self', '/quiet'),
                          ('/modify', 'HKLM64\\Modified Away')]:
            with self.subTest(arguments=arguments):
                done = run(*arguments)
                self.assertRun(done, 0, b'')
                self.assertIn('its key is gone', done.err)
                self.assertNotIn(arguments[1], self.ids())
        self.assertIn('HKLM64\\Comma', self.ids())

    def test_an_uninstaller_that_leaves_its_key_fails_after_the_timeout(self):
        started = time.monotonic()
        done = run('/uninstall', 'HKLM64\\Stays', '/timeout:2')
        elapsed = time.monotonic() - started
        self.assertRun(done, 1603, b'')
        self.assertIn('still there after 2 s', done.err)
        self.assertGreaterEqual(elapsed, 2)
        self.assertLess(elapsed, 60)
        self.assertIn('HKLM64\\Stays', self.ids())

    def test_a_missing_uninstaller_fails_and_leaves_the_entry(self):
        done = run('/uninstall', 'HKLM64\\Missing Program')
        self.assertRun(done, 1603, b'')
        self.assertIn('/remove removes the entry', done.err)
        self.assertIn('HKLM64\\Missing Program', self.ids())

    def test_remove_backs_up_first_and_restore_puts_the_entry_back(self):
        original = [r for r in listed_json()['entries'] if r['id'] == 'HKCU\\Lines']
        self.assertEqual(len(original), 1)
        done = run('/remove', 'HKCU\\Lines')
        self.assertRun(done, 0, b'')
        self.assertNotIn('HKCU\\Lines', self.ids())
        backups = os.listdir(os.path.join(ARGS.folder, 'backups'))
        self.assertEqual(len(backups), 1)
        self.assertRegex(backups[0], r'^\d{8}-\d{6}-\d{3} remove Lines\.reg$')
        backup = os.path.join(ARGS.folder, 'backups', backups[0])
        self.assertIn(backups[0], done.err)

        dry = run('/restore', windows_path(backup), '/dry-run')
        self.assertRun(dry, 0)
        self.assertIn(b'would write the entry at HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion'
                      b'\\Uninstall\\Lines from ', dry.out)
        self.assertNotIn('HKCU\\Lines', self.ids())

        done = run('/restore', windows_path(backup))
        self.assertRun(done, 0, b'')
        self.assertEqual([r for r in listed_json()['entries'] if r['id'] == 'HKCU\\Lines'], original)
        # Restoring over the entry backs it up first.
        again = run('/restore', windows_path(backup))
        self.assertRun(again, 0, b'')
        self.assertEqual(len(os.listdir(os.path.join(ARGS.folder, 'backups'))), 2)

        hostile = os.path.join(ARGS.folder, 'hostile.reg')
        with open(hostile, 'wb') as reg:
            reg.write('Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\r\n'
                      '"x"="y"\r\n'.encode('utf-16'))
        refused = run('/restore', windows_path(hostile))
        self.assertRun(refused, 1603, b'')
        self.assertIn('Nothing was restored', refused.err)
        # A folder is not a backup file, and says so.
        folder = windows_path(os.path.join(ARGS.folder, 'backups'))
        refused = run('/restore', folder)
        self.assertRun(refused, 1603, b'')
        self.assertEqual(refused.err, 'Nothing was restored from "%s":\r\nit is a folder, not a file.\r\n' % folder)

    def test_entries_named_dot_and_dot_dot_are_removed_and_restored_byte_for_byte(self):
        # The registry gives "." and ".." no meaning: they are key names like
        # any other, of an entry and of a key below it.
        for place, key in [('HKLM64', '..'), ('HKCU', '.'), ('HKLM32', '..')]:
            with self.subTest(place=place, key=key):
                path = UNINSTALL[place] + '\\' + key
                import_reg(['[%s]' % path, '"DisplayName"="Dots %s"' % key, '"UninstallString"="dots.exe"',
                            '"Size"=dword:00000010', '"Blob"=hex:00,01,ff', '"Paths"=hex(7):61,00,00,00,00,00',
                            '"Expanding"=hex(2):25,00,54,00,25,00,00,00', '', '[%s\\..]' % path, '@="below"',
                            '', '[%s\\..\\.]' % path, '"Deep"=dword:00000002', ''])
                place_before = reg_export(UNINSTALL[place])
                entry_before = reg_export(path)
                self.assertIn(b'D\x00o\x00t\x00s', entry_before)
                self.assertIn(place + '\\' + key, self.ids())

                done = run('/remove', place + '\\' + key)
                self.assertRun(done, 0, b'')
                self.assertIsNone(reg_export(path))
                backups = os.listdir(os.path.join(ARGS.folder, 'backups'))
                self.assertEqual(len(backups), 1)
                backup = os.path.join(ARGS.folder, 'backups', backups[0])
                done = run('/restore', windows_path(backup))
                self.assertRun(done, 0, b'')
                self.assertIn('restored from', done.err)
                self.assertEqual(reg_export(path), entry_before)
                self.assertEqual(reg_export(UNINSTALL[place]), place_before)
                shutil.rmtree(os.path.join(ARGS.folder, 'backups'))

    def test_an_entry_named_twice_is_acted_on_and_reported_once(self):
        # The same entry as the registry compares key names: without regard
        # to case, also beyond ASCII.
        dry = run('/uninstall', 'HKLM64\\Comma', 'hklm64\\COMMA', 'HKLM64\\\u00c9diteur', 'hklm64\\\u00e9DITEUR',
                  '/dry-run')
        self.assertRun(dry, 0)
        lines = dry.out.decode('utf-8').split('\r\n')[:-1]
        self.assertEqual(len(lines), 2, dry)
        self.assertTrue(lines[0].startswith('HKLM64\\Comma (Comma, Inc. Suite): would run'), lines[0])
        self.assertTrue(lines[1].startswith('HKLM64\\\u00c9diteur ('), lines[1])
        modify = run('/modify', 'HKLM64\\Comma', 'HKLM64\\Comma', '/dry-run')
        self.assertRun(modify, 0)
        self.assertEqual(modify.out.count(b'would run'), 1, modify)

        # Uninstalled once: the second name is not "no such entry".
        done = run('/uninstall', 'HKLM64\\Self Removing', 'hklm64\\self removing')
        self.assertRun(done, 0, b'')
        self.assertEqual(done.err.count(': started '), 1, done)
        self.assertEqual(done.err.count('uninstalled; its key is gone'), 1, done)
        self.assertNotIn('no such entry', done.err)

        # Removed once, reported and backed up under the key's own name, and
        # a file named twice restored once, the key again as it was named.
        done = run('/remove', 'hklm64\\comma', 'HKLM64\\Comma', 'HKLM64\\COMMA')
        self.assertRun(done, 0, b'')
        self.assertEqual(done.err.count('removed; its backup is'), 1, done)
        self.assertIn('HKLM64\\Comma (Comma, Inc. Suite): removed', done.err)
        self.assertNotIn('no such entry', done.err)
        backups = os.listdir(os.path.join(ARGS.folder, 'backups'))
        self.assertEqual(len(backups), 1)
        self.assertRegex(backups[0], r'^\d{8}-\d{6}-\d{3} remove Comma\.reg$')
        backup = windows_path(os.path.join(ARGS.folder, 'backups', backups[0]))
        done = run('/restore', backup, backup, backup.upper())
        self.assertRun(done, 0, b'')
        self.assertEqual(done.err.count('restored from'), 1, done)
        self.assertIn('HKLM64\\Comma', self.ids())
        self.assertNotIn('HKLM64\\comma', self.ids())
        # Nothing was there to back up before the one restore.
        self.assertEqual(len(os.listdir(os.path.join(ARGS.folder, 'backups'))), 1)

    def test_no_uninstall_key_anywhere_is_an_unreadable_registry(self):
        seed([], keep_places=False)
        done = run('/list')
        self.assertRun(done, 2, b'')
        self.assertIn('could not be read', done.err)
        seed(self.entries)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ['wine', 'exe', 'probe', 'witness', 'folder', 'results']:
        parser.add_argument('--' + name, required=True)
    parser.add_argument('filter', nargs='*', help='test names to run (default: all)')
    ARGS = parser.parse_args()
    # The program and the helpers in a folder of their own, so that its
    # backups land there.
    shutil.rmtree(ARGS.folder, ignore_errors=True)
    os.makedirs(ARGS.folder)
    for name in ['exe', 'probe', 'witness']:
        copy = os.path.join(ARGS.folder, os.path.basename(getattr(ARGS, name)))
        shutil.copy(getattr(ARGS, name), copy)
        setattr(ARGS, name, copy)

    loader = unittest.TestLoader()
    if ARGS.filter:
        loader.testNamePatterns = ['*%s*' % pattern for pattern in ARGS.filter]
    suite = unittest.TestSuite([loader.loadTestsFromTestCase(case) for case in (ListTest, BrokenTest, ActionTest)])
    result = unittest.TextTestRunner(resultclass=XmlResult, verbosity=2, stream=sys.stdout).run(suite)
    write_results(ARGS.results, result)
    return 0 if result.wasSuccessful() else 1


if __name__ == '__main__':
    sys.exit(main())
