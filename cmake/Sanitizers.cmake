# Sanitizer builds, for the whole program including the JUCE module code (ThreadSanitizer needs
# every piece of code that touches shared memory instrumented). Use a build folder of their own.
option(SONARIUM_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(SONARIUM_TSAN "Build with ThreadSanitizer" OFF)
option(SONARIUM_FUZZ "Build the libFuzzer targets, with AddressSanitizer and UndefinedBehaviorSanitizer (clang)" OFF)

if(SONARIUM_ASAN AND SONARIUM_TSAN)
    message(FATAL_ERROR "AddressSanitizer and ThreadSanitizer cannot be combined: use two build folders")
endif()

if(SONARIUM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzz targets need clang's libFuzzer: configure with CXX=clang++")
    endif()

    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
elseif(SONARIUM_ASAN)
    # float-cast-overflow is not part of g++'s "undefined"; clang's has it.
    add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined,float-cast-overflow)
elseif(SONARIUM_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
