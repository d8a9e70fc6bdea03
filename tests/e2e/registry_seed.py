"""Uninstall entries as the command line's end-to-end test seeds them: where
each place keeps them, their values as a registry file writes them, and the
fields a CSV or JSON list gives for each.
"""


UNINSTALL = {
    'HKLM64': r'HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall',
    'HKLM32': r'HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Microsoft\Windows\CurrentVersion\Uninstall',
    'HKCU': r'HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Uninstall',
}

FIELDS = ['id', 'name', 'version', 'publisher', 'sizeKB', 'installDate', 'installLocation', 'uninstallString',
          'quietUninstallString', 'modifyPath', 'windowsInstaller', 'systemComponent', 'noModify', 'noRemove',
          'hotfix', 'broken']
# The registry value behind each text field.
VALUE_OF_FIELD = {'version': 'DisplayVersion', 'publisher': 'Publisher', 'installDate': 'InstallDate',
                  'installLocation': 'InstallLocation', 'uninstallString': 'UninstallString',
                  'quietUninstallString': 'QuietUninstallString', 'modifyPath': 'ModifyPath'}
FLAG_OF_FIELD = {'windowsInstaller': 'WindowsInstaller', 'systemComponent': 'SystemComponent',
                 'noModify': 'NoModify', 'noRemove': 'NoRemove'}


# What a spreadsheet reads as the start of a formula.
FORMULA_STARTS = ('=', '+', '-', '@', '\t', '\r')


class Dword(int):
    pass


class Expand(str):
    pass


class Entry:
    def __init__(self, place, key, **values):
        self.place, self.key, self.values = place, key, values

    @property
    def id(self):
        return self.place + '\\' + self.key

    def listed(self):
        return bool(self.values.get('UninstallString') or self.values.get('QuietUninstallString'))

    def text(self, value_name):
        value = self.values.get(value_name, '')
        return str(int(value)) if isinstance(value, Dword) else value

    def name(self):
        return self.text('DisplayName') or self.text('QuietDisplayName') or self.key

    def expected(self, broken):
        """The entry as a JSON export gives it, broken or not as the test
        knows."""
        size = self.values.get('EstimatedSize')
        record = {'id': self.id, 'name': self.name(), 'sizeKB': None if size is None else int(size),
                  'hotfix': 'KB' in self.name(), 'broken': broken}
        for field, value_name in VALUE_OF_FIELD.items():
            record[field] = self.text(value_name)
        for field, value_name in FLAG_OF_FIELD.items():
            record[field] = int(self.values.get(value_name, 0)) != 0
        return record

    def expected_csv(self, broken):
        """The same as the CSV's texts: a text that a spreadsheet would take
        for a formula after an apostrophe."""
        record = self.expected(broken)
        for field, value in record.items():
            if isinstance(value, bool):
                record[field] = 'true' if value else 'false'
            elif value is None:
                record[field] = ''
            elif isinstance(value, str) and value[:1] in FORMULA_STARTS:
                record[field] = "'" + value
            else:
                record[field] = str(value)
        return record


def reg_value(value):
    if isinstance(value, Dword):
        return 'dword:%08x' % value
    kind = 2 if isinstance(value, Expand) else 1
    data = (value + '\0').encode('utf-16-le')
    return 'hex(%d):' % kind + ','.join('%02x' % byte for byte in data)
