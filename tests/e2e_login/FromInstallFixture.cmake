# Read by CTest after the login tests were discovered (login_tests): the cases
# that run the installed copy need the install made by e2e_login.install.
foreach(test IN LISTS login_tests)
  if(test MATCHES "/FromInstall$")
    set_tests_properties("${test}" PROPERTIES FIXTURES_REQUIRED velmora_login_install)
  endif()
endforeach()
