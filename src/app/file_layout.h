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
    std::string installFolder;  // the binary folder the build installs to; ends in "/"
    std::function<bool(const std::string& path)> fileExists;
    std::function<bool(const std::string& folder)> userCanWrite;
    std::function<std::string()> configHome;
    std::function<std::string()> picturesFolder;  // ends in "/"
};

// Portable when pictavan.ini already exists beside the program, or when the program runs
// from a folder that is not its install folder and that the user can write; installed
// otherwise, with the settings in <config home>/orvik-pictavan/ and shots in the pictures
// folder.
FileLayout ChooseFileLayout(const FileLayoutFacts& facts);

// The facts of this machine and this run.
FileLayoutFacts CurrentFileLayoutFacts();
