/** The two large blurred circles drawn behind the splash, the login card and the main layout. */
export function DecorativeCircles() {
  return (
    <div className="shell-circles" aria-hidden="true">
      <span className="shell-circle shell-circle-violet" />
      <span className="shell-circle shell-circle-mint" />
    </div>
  );
}
