#pragma once
// Plain questions about names in the file system, and the making of folders. For names the
// program chose itself; names inside the Install directory, where anyone may write, are judged
// by SafePaths instead.
#include <string>

// A file (not a folder) stands at path; a link counts as what it leads to.
bool FileExists(const std::string& path);
// A folder stands at path; a link counts as what it leads to.
bool DirectoryExists(const std::string& path);
// Creates folder and every missing folder above it (either slash separates; drive roots and
// UNC prefixes are skipped). A failure is not reported here: it shows when a file is created in
// the folder.
void CreateFolderTree(const std::string& folder);
