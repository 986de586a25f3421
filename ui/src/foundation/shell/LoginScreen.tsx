import { LogOut } from "lucide-react";
import { useEffect, useRef, useState, type FormEvent } from "react";
import { useAuth } from "../session/useAuth";
import { Button } from "../widgets/Button";
import { DecorativeCircles } from "./DecorativeCircles";
import { exitApplication } from "./exitApplication";
import { ThemeToggle } from "./ThemeToggle";

export const LOGIN_READY_MARK = "ordavin:login-ready";

/** The sign-in form with the way out of the program. */
export function LoginScreen() {
  const { signIn, loading } = useAuth();
  const [login, setLogin] = useState("");
  const [password, setPassword] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [exiting, setExiting] = useState(false);
  const loginField = useRef<HTMLInputElement>(null);

  // The start-up benchmark reads this mark: the moment the program can take a sign-in.
  useEffect(() => {
    performance.mark(LOGIN_READY_MARK);
  }, []);

  // The login field has the focus when the screen appears and again after a failed sign-in,
  // once the fields are enabled again.
  useEffect(() => {
    if (!loading) loginField.current?.focus();
  }, [loading, error]);

  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    if (loading) return;
    setError(null);
    const failure = await signIn(login, password);
    if (failure) setError(failure);
  };

  const exit = () => {
    setExiting(true);
    exitApplication();
  };

  return (
    <div className="shell-page shell-centered" data-screen="login">
      <DecorativeCircles />
      <div className="login-theme">
        <ThemeToggle form="full" />
      </div>
      <section className="login-card" aria-labelledby="login-title">
        <header className="login-hero hero-gradient">
          <p className="shell-caption">Ordavin</p>
          <h1 id="login-title">Вход в систему</h1>
          <p className="login-tagline">Умный учёт отходов</p>
        </header>
        <form className="login-form" onSubmit={submit} noValidate>
          <label className="login-field">
            <span>Логин</span>
            <input
              className="input-ref"
              type="text"
              name="login"
              ref={loginField}
              autoComplete="username"
              placeholder="ivanov@ordavin.ru"
              value={login}
              disabled={loading}
              onChange={(event) => setLogin(event.target.value)}
            />
          </label>
          <label className="login-field">
            <span>Пароль</span>
            <input
              className="input-ref"
              type="password"
              name="password"
              autoComplete="current-password"
              placeholder="••••••••"
              value={password}
              disabled={loading}
              onChange={(event) => setPassword(event.target.value)}
            />
          </label>
          {error && (
            <p className="alert-error login-error" role="alert">
              {error}
            </p>
          )}
          <Button type="submit" size="lg" className="login-submit" disabled={loading}>
            {loading ? "Вход..." : "Войти в систему"}
          </Button>
        </form>
        <footer className="login-exit">
          <Button type="button" variant="ghost" disabled={exiting || loading} onClick={exit}>
            <LogOut size={16} aria-hidden="true" />
            {exiting ? "Завершение..." : "Выйти из программы"}
          </Button>
        </footer>
      </section>
    </div>
  );
}
