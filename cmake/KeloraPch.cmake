# Precompiled headers. Qt, QCoro and nlohmann headers are parsed once per layer instead of once
# per file. There are three sets, each built once and reused by every target of its kind:
#  - core: no widgets, so a core file that reaches for QtWidgets still fails to compile;
#  - ui: core plus the widget headers;
#  - tests: ui plus QtTest and the HTTP server of the fake.
# A target that reuses a set must be compiled with the same definitions as its owner, otherwise
# GCC quietly falls back to the plain headers; -Winvalid-pch makes that visible.
# Off by default: a precompiled header carries its checkout's absolute paths, so ccache cannot
# reuse objects between checkouts (CI builds a fresh clone in another folder). A warm cache saves
# far more than the few percent precompiled headers save on a cold build.
option(KELORA_PCH "Use precompiled headers" OFF)

set(KELORA_PCH_CORE
  <algorithm> <functional> <memory> <optional> <string> <utility> <vector>
  <QObject> <QString> <QStringList> <QList> <QHash> <QSet> <QVariant> <QDateTime> <QPointer>
  <QTimer> <QUrl> <QFile> <QDir>
  <QSqlDatabase> <QSqlQuery> <QSqlError>
  <QNetworkAccessManager> <QNetworkReply>
  <QCoroTask> <QCoroNetworkReply>
  <nlohmann/json.hpp>)

set(KELORA_PCH_UI ${KELORA_PCH_CORE}
  <QWidget> <QPainter> <QPainterPath> <QVBoxLayout> <QHBoxLayout> <QLabel> <QLineEdit>
  <QAbstractButton> <QScrollArea> <QScrollBar> <QMouseEvent> <QApplication>)

set(KELORA_PCH_TESTS ${KELORA_PCH_UI} <QtTest> <QSignalSpy>)

# Ccache can cache a compile that uses a precompiled header only from its direct mode, unless
# GCC is told to keep the header's mark in the preprocessed output.
function(kelora_pch_flags target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Winvalid-pch -fpch-preprocess)
  endif()
endfunction()

# Gives the target its own precompiled header made of the given set.
function(kelora_pch_own target set)
  if(KELORA_PCH)
    target_precompile_headers(${target} PRIVATE ${${set}})
    kelora_pch_flags(${target})
  endif()
endfunction()

# Lets the target use the precompiled header of another target.
function(kelora_pch_reuse target owner)
  if(KELORA_PCH)
    target_precompile_headers(${target} REUSE_FROM ${owner})
    kelora_pch_flags(${target})
  endif()
endfunction()
