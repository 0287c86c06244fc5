# Run by cmake --install as its last step (not by cpack, whose package dpkg
# keeps track of): writes the record of every file this install put into
# the prefix, for ripstation-uninstall. The paths are relative to the
# prefix, so the record names nothing outside it, with or without DESTDIR.
# Given: RIPSTATION_RECORD (the record's path in the prefix),
# RIPSTATION_UNINSTALL (the uninstall command's), RIPSTATION_VERSION.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(record "${root}/${RIPSTATION_RECORD}")
set(files ${CMAKE_INSTALL_MANIFEST_FILES})
list(REMOVE_DUPLICATES files)
set(text "# The files the install of Ripstation ${RIPSTATION_VERSION} put into this prefix, one a line,
# relative to it. ${RIPSTATION_UNINSTALL} removes them and this record.\n")
foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${root}" "${file}")
    string(APPEND text "${relative}\n")
endforeach()
string(APPEND text "${RIPSTATION_RECORD}\n")
# Written beside and renamed, so that a record is never half there.
file(WRITE "${record}.new" "${text}")
file(RENAME "${record}.new" "${record}")
message(STATUS "Recorded: ${record}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${record}")
