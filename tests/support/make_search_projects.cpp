// Writes the prepared projects of the board's memory search into a
// system-data folder: make_search_projects FOLDER
// (resources/examples/regenerate-search-projects.sh runs it over
// resources/SystemData).
#include "app/search/PreparedSearchProjects.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SYSTEM-DATA-FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    if (!hwsearch::WritePreparedProjects(folder)) {
        std::fprintf(stderr, "could not write the projects under %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
