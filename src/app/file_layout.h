// Where the settings file and the shots go. A portable program keeps both in its own folder;
// an installed one, which cannot (or must not) write there, uses the user's folders.
#pragma once

#include <functional>
#include <string>

struct FileLayout {
    bool installed = false;
    std::string settingsFolder;      // holds pictavan.ini; ends in "/"
    std::string defaultDestination;  // where shots go until the user picks a folder; ends in "/"
};

// What the choice looks at, handed in so that tests can pose any machine.
struct FileLayoutFacts {
    std::string programFolder;  // ends in "/"
    // Where the program's module lies when the program is not installed (beside it) and when
    // it is (in its install tree's library folder, whatever the tree's prefix).
    std::string besideModule;
    std::string installedModule;
    std::function<bool(const std::string& path)> fileExists;
    std::function<bool(const std::string& folder)> userCanWrite;
    std::function<std::string()> configHome;
    std::function<std::string()> picturesFolder;  // ends in "/"
};

// Portable when pictavan.ini already exists beside the program, or when the program runs
// from a folder the user can write that is not an install tree's binary folder (the module
// lies beside the program, or not in an install tree's library folder); installed
// otherwise, with the settings in <config home>/orvik-pictavan/ and shots in the pictures
// folder.
FileLayout ChooseFileLayout(const FileLayoutFacts& facts);

// The facts of this machine and this run.
FileLayoutFacts CurrentFileLayoutFacts();
