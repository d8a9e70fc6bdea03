// The fields of listed entries read from the registry for the CSV and JSON
// exports, and what such an export says about where and when it was made.
#pragma once

#include <string>
#include <vector>

#include "actions/exportFormats.h"
#include "actions/exportRules.h"
#include "registry/appSnapshot.h"

// Every field of the entry: the name as listed, the values of its own key
// read with one opening of it. A value that cannot be read as text is left
// empty and its name added to unreadable, when given.
EntryRecord readEntryRecord(const ListedEntry& listed, std::vector<std::string>* unreadable = nullptr);

// This program, this machine, this user, now.
ExportHeader exportHeaderNow();

// The CSV or JSON text of the records (the JSON with exportHeaderNow()).
std::string recordsText(ExportFormat format, const std::vector<EntryRecord>& records, char separator = ',');

// The user's list separator when it is a semicolon, else a comma: what a
// spreadsheet opened here splits CSV fields at.
char userListSeparator();
