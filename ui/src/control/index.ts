export { controlTabScreens } from "./controlTabScreens";
