# The main program's windows and the program itself.
add_library(ripstatn_windows STATIC
    activationrule.h activationrule.cpp
    form1.h form1.cpp
    resources/ripstatn.qrc
)
target_include_directories(ripstatn_windows PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ripstatn_windows PUBLIC ripstatn_core ripplatform_widgets)

add_executable(ripstatn main.cpp)
target_link_libraries(ripstatn PRIVATE ripstatn_windows)
