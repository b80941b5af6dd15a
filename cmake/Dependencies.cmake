find_package(PkgConfig REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n)
find_package(CURL REQUIRED)
# The history talks to SQLite directly: links are refused, and writes have a thread of their own.
find_package(SQLite3 REQUIRED)
# Local HTTP servers: the stand-in of the remote side and the web tests.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
# The history's export as an Excel workbook.
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)

set(ftq_qt_components Core)
if(FTQ_BUILD_GUI)
  list(APPEND ftq_qt_components Gui Widgets)
  if(FTQ_BUILD_TESTS)
    list(APPEND ftq_qt_components Test)
  endif()
endif()
find_package(Qt6 REQUIRED COMPONENTS ${ftq_qt_components})

if(FTQ_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(FTQ_BUILD_BENCH)
  find_package(benchmark REQUIRED)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
endif()
