// Rules of the list export that need no window: the name proposed for the
// file, the extension added to a chosen name, and the text format's text.
// The CSV and JSON texts are in exportFormats.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "vl_yyyymmdd_hhmm.txt" for the given local time, e.g. "vl_20240131_1405.txt".
std::string defaultExportFileName(int year, int month, int day, int hour, int minute);

// The formats the list is written in: the window's text (one name a line),
// CSV and JSON with every field of every entry.
enum class ExportFormat { text, csv, json };

// ".txt", ".csv" or ".json".
std::string_view exportExtension(ExportFormat format);

// Adds the format's extension when the file name, the part after the last
// "\" or "/", has no "." in it.
std::string withExportExtension(std::string_view path, ExportFormat format);

// Adds ".txt" when the file name, the part after the last "\" or "/", has no
// "." in it; a dot in a folder name does not count, so "C:\my.files\list"
// becomes "C:\my.files\list.txt" and "C:\x\list.csv" stays as it is.
std::string withTxtExtension(std::string_view path);

// Each line followed by CR LF, the last one too; no lines, no text.
std::string exportFileText(const std::vector<std::string>& lines);
