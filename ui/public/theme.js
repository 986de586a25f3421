// Applies the saved colour theme before the style sheet and the interface script load, so the
// first frame is drawn in the right colours. A store that cannot be read gives the light theme.
(function () {
  var theme = "light";
  try {
    if (window.localStorage.getItem("ordavin.theme") === "dark") theme = "dark";
  } catch (e) {
    theme = "light";
  }
  document.documentElement.setAttribute("data-theme", theme);
})();
