# Compiler flags shared by every target of the tree.
find_package(Threads REQUIRED)

# The project's own targets: warnings are errors.
function(zelk_set_flags target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # Sources are UTF-8; the system's texts are GBK bytes.
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=GBK)
  endif()
  if(ZELK_THREAD_SAFETY)
    target_compile_options(${target} PRIVATE -Wthread-safety -Wthread-safety-beta
                                             -Werror=thread-safety)
  endif()
  if(WIN32)
    target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
  endif()
endfunction()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT WIN32)
  # Unique symbols would keep a dlclose'd library loaded, and a host that unloads and
  # reloads it expects a fresh start.
  add_compile_options(-fno-gnu-unique)
endif()

if(ZELK_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  list(JOIN ZELK_SANITIZE "," _zelk_san)
  add_compile_options(-fsanitize=${_zelk_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_zelk_san})
endif()

if(ZELK_FUZZ)
  # Every UndefinedBehaviorSanitizer report ends the run, as an AddressSanitizer one does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
